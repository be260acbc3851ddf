// How a serial port tells the bytes it received with a framing or parity
// error, the strongest sign of a wrong baud rate, on every platform alike.
// A POSIX terminal marks them in the byte stream (receive_error_marks.h; the
// reader takes the marks off, marked_bytes.h); a Windows COM port flags them
// apart, for ClearCommError to hand back (receive_error_flags.h). A reader
// asks once which it is and reads the errors the one way or the other.
#pragma once

#include <cstdint>
#include <string>

#include "asio.h"

namespace ptztools {

enum class ReceiveErrorReport {
    MarkedInBytes, // the bytes read come marked
    CountedApart,  // takeReceiveErrors() counts them
};

// Asks the port, after its line settings are set, to tell its receive
// errors from now on, and says how it will. Throws PortError naming `what`.
// POSIX: posix/receive_error_marks_posix.cpp; Windows:
// windows/receive_errors_windows.cpp.
ReceiveErrorReport reportReceiveErrors(asio::serial_port &port, const std::string &what);

// The receive errors counted apart since the port was last asked: at least
// one for each kind flagged. Always 0 where they come marked in the bytes,
// and for a port that is gone (its loss is the read's to report).
std::uint64_t takeReceiveErrors(asio::serial_port &port);

} // namespace ptztools
