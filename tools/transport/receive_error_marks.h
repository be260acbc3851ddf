// Asking a serial device to tell bytes received with a framing or parity
// error, the strongest sign of a wrong baud rate. On POSIX the terminal
// marks them in the byte stream (PARMRK; marked_bytes.h takes the marks
// off). POSIX: posix/receive_error_marks_posix.cpp.
#pragma once

#include <string>

namespace ptztools {

// Turns the marks on for the terminal on `fd`, after its line settings are
// set (setting them again may turn the marks off): errored bytes are kept
// and marked rather than dropped, breaks are marked too, and no bit is
// stripped. Throws PortError naming `what`.
void markReceiveErrors(int fd, const std::string &what);

} // namespace ptztools
