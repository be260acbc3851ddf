#include "posix_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "port_error.h"

namespace ptztools {
namespace {

struct BaudCode {
    int baud;
    speed_t code;
};
constexpr std::array<BaudCode, 12> kBaudCodes{{
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {921600, B921600},
}};

std::string systemError(const std::string &what, const char *doing)
{
    return what + ": " + doing + ": " + std::strerror(errno);
}

speed_t baudCode(const LineSettings &s, const std::string &what)
{
    for (const auto &b : kBaudCodes)
        if (b.baud == s.baud)
            return b.code;
    throw PortError(what + ": baud rate " + std::to_string(s.baud) + " is not supported");
}

tcflag_t sizeFlag(int dataBits)
{
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

} // namespace

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void applyLineSettings(int fd, const LineSettings &s, const std::string &what)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        if (errno == ENOTTY)
            throw PortError(what + ": not a serial device or terminal");
        throw PortError(systemError(what, "cannot read its line settings"));
    }
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= sizeFlag(s.dataBits) | CLOCAL | CREAD;
    if (s.parity != 'N')
        tio.c_cflag |= PARENB;
    if (s.parity == 'O')
        tio.c_cflag |= PARODD;
    if (s.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = baudCode(s, what);
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0)
        throw PortError(systemError(what, "cannot set the baud rate"));
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        throw PortError(systemError(what, "cannot set the line settings"));
    if (readLineSettings(fd, what) != s)
        throw PortError(what + ": the device did not take the line settings " +
                        formatLineSettings(s));
}

LineSettings readLineSettings(int fd, const std::string &what)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        throw PortError(systemError(what, "cannot read its line settings"));
    LineSettings s;
    s.baud = 0;
    const speed_t speed = ::cfgetospeed(&tio);
    for (const auto &b : kBaudCodes)
        if (b.code == speed)
            s.baud = b.baud;
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        s.dataBits = 5;
        break;
    case CS6:
        s.dataBits = 6;
        break;
    case CS7:
        s.dataBits = 7;
        break;
    default:
        s.dataBits = 8;
        break;
    }
    s.parity = (tio.c_cflag & PARENB) == 0 ? 'N' : (tio.c_cflag & PARODD) != 0 ? 'O' : 'E';
    s.stopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
    return s;
}

ReadResult readWithTimeout(int fd, char *buffer, std::size_t size, int timeoutMs,
                           const std::string &what)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                return {ReadResult::Status::Timeout, 0};
            throw PortError(systemError(what, "cannot wait for input"));
        }
        if (ready == 0)
            return {ReadResult::Status::Timeout, 0};
        ssize_t n = ::read(fd, buffer, size);
        if (n > 0)
            return {ReadResult::Status::Data, static_cast<std::size_t>(n)};
        if (n == 0)
            return {ReadResult::Status::Closed, 0};
        if (errno == EINTR)
            return {ReadResult::Status::Timeout, 0};
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            continue;
        if (errno == EIO)
            return {ReadResult::Status::Closed, 0}; // terminal hung up
        throw PortError(systemError(what, "cannot read"));
    }
}

void writeAllBytes(int fd, std::string_view bytes, int timeoutMs, const std::string &what)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throw PortError(systemError(what, "cannot write"));
        pollfd p{fd, POLLOUT, 0};
        int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            throw PortError(systemError(what, "cannot wait for output"));
        if (ready == 0)
            throw PortError(what + ": the device takes no more bytes (waited " +
                            std::to_string(timeoutMs) + " ms)");
        if ((p.revents & (POLLERR | POLLHUP)) != 0 && (p.revents & POLLOUT) == 0)
            throw PortError(what + ": the device hung up");
    }
}

} // namespace ptztools
