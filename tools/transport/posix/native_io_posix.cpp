// Writes with a deadline on the transports' descriptors, and tcdrain.
#include <sys/file.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

#include "native_io.h"
#include "port_error.h"
#include "posix_fd.h"
#include "serial_port_list.h"

namespace ptztools {

void writeAllWithin(asio::serial_port &port, std::string_view bytes,
                    std::chrono::milliseconds timeout, const std::string &what)
{
    writeAllBytes(port.native_handle(), bytes, static_cast<int>(timeout.count()), what);
}

void writeAllWithin(asio::ip::tcp::socket &socket, std::string_view bytes,
                    std::chrono::milliseconds timeout, const std::string &what)
{
    writeAllBytes(socket.native_handle(), bytes, static_cast<int>(timeout.count()), what, true);
}

void drainOutput(asio::serial_port &port, const std::string &what)
{
    while (::tcdrain(port.native_handle()) != 0) {
        if (errno != EINTR)
            throw PortError(what + ": cannot drain the output: " + std::strerror(errno));
    }
}

void lockExclusively(asio::serial_port &port, const std::string &what)
{
    if (::flock(port.native_handle(), LOCK_EX | LOCK_NB) != 0)
        throwPortOpenError(what, errno, std::strerror(errno));
}

void discardBuffers(asio::serial_port &port) { ::tcflush(port.native_handle(), TCIOFLUSH); }

} // namespace ptztools
