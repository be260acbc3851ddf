#include <io.h>

#include <cstdio>

#include "console.h"

namespace ptztools {

bool standardInputIsTerminal() { return ::_isatty(::_fileno(stdin)) != 0; }
bool standardOutputIsTerminal() { return ::_isatty(::_fileno(stdout)) != 0; }

} // namespace ptztools
