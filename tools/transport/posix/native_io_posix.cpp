// Writes with a deadline on the transports' descriptors, and tcdrain.
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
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

void finishSending(asio::ip::tcp::socket &socket, std::chrono::milliseconds patience)
{
    const int fd = socket.native_handle();
    if (::shutdown(fd, SHUT_WR) != 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    char dropped[256];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        const ssize_t n = ::recv(fd, dropped, sizeof dropped, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return; // closed by the other end, or gone
    }
}

void lockExclusively(asio::serial_port &port, const std::string &what)
{
    if (::flock(port.native_handle(), LOCK_EX | LOCK_NB) != 0)
        throwPortOpenError(what, errno, std::strerror(errno));
}

void discardBuffers(asio::serial_port &port) { ::tcflush(port.native_handle(), TCIOFLUSH); }

void discardOutput(asio::serial_port &port) { ::tcflush(port.native_handle(), TCOFLUSH); }

std::optional<std::size_t> outputQueued(asio::serial_port &port)
{
    int queued = 0;
    if (::ioctl(port.native_handle(), TIOCOUTQ, &queued) != 0 || queued < 0)
        return std::nullopt;
    return static_cast<std::size_t>(queued);
}

} // namespace ptztools
