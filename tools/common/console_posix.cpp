#include <unistd.h>

#include "console.h"

namespace ptztools {

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }
bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }
bool standardOutputTakesCursorMoves() { return standardOutputIsTerminal(); }

} // namespace ptztools
