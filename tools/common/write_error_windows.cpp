#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "write_error.h"

namespace ptztools {

// The C runtime maps WriteFile's error to errno, and keeps the error itself
// in _doserrno: the pipe's errors have no errno of their own (EINVAL), so
// both are looked at. A pipe whose reader closed it fails a write with
// ERROR_NO_DATA ("the pipe is being closed"), under Wine with
// ERROR_PIPE_NOT_CONNECTED ("no process is on the other end").
void forgetWriteError()
{
    errno = 0;
    _doserrno = 0;
}

bool writeFoundNoReader()
{
    const auto system = static_cast<DWORD>(_doserrno);
    return errno == EPIPE || system == ERROR_NO_DATA || system == ERROR_BROKEN_PIPE ||
           system == ERROR_PIPE_NOT_CONNECTED;
}

} // namespace ptztools
