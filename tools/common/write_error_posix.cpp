#include <cerrno>

#include "write_error.h"

namespace ptztools {

void forgetWriteError() { errno = 0; }

bool writeFoundNoReader() { return errno == EPIPE; }

} // namespace ptztools
