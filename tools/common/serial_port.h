// The serial line as the tools see it: a port that writes whole telegrams and
// reads whatever arrives. One interface for every platform; the POSIX side
// (termios) is serial_port_posix.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "line_settings.h"

namespace ptztools {

struct ReadResult {
    enum class Status { Data, Timeout, Closed };
    Status status = Status::Timeout;
    std::size_t count = 0;
};

// Anything the monitor can read bytes from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Waits up to timeoutMs (negative: for ever) for bytes.
    virtual ReadResult read(char *buffer, std::size_t size, int timeoutMs) = 0;
};

class SerialPort : public ByteSource {
public:
    // Writes all bytes (retrying partial writes and interruptions) and waits
    // until they have left. Throws PortError.
    virtual void writeAll(std::string_view bytes) = 0;
    virtual const std::string &path() const = 0;
};

// Opens and configures a serial device (or the terminal end of a
// pseudo-terminal) for raw 8-bit use without flow control. Throws PortError
// with a message that names the path and the cause.
std::unique_ptr<SerialPort> openSerialPort(const std::string &path, const LineSettings &settings);

} // namespace ptztools
