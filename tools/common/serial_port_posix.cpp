// The serial port on POSIX systems: a terminal device in raw mode, set up
// with termios, used without blocking so that a dead line gives an error
// instead of a hang.
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port_error.h"
#include "posix_fd.h"
#include "serial_port.h"
#include "serial_port_list.h"

namespace ptztools {
namespace {

constexpr int kWriteTimeoutMs = 2000;

class PosixSerialPort final : public SerialPort {
public:
    PosixSerialPort(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

    void writeAll(std::string_view bytes) override
    {
        writeAllBytes(fd_.get(), bytes, kWriteTimeoutMs, path_);
        while (::tcdrain(fd_.get()) != 0) {
            if (errno != EINTR)
                throw PortError(path_ + ": cannot drain the output: " + std::strerror(errno));
        }
    }

    ReadResult read(char *buffer, std::size_t size, int timeoutMs) override
    {
        return readWithTimeout(fd_.get(), buffer, size, timeoutMs, path_);
    }

    const std::string &path() const override { return path_; }

private:
    UniqueFd fd_;
    std::string path_;
};

} // namespace

std::unique_ptr<SerialPort> openSerialPort(const std::string &path, const LineSettings &settings)
{
    // O_NONBLOCK: opening must not wait for a modem's carrier.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        throwPortOpenError(path, errno, std::strerror(errno));
    if (::isatty(fd.get()) == 0)
        throw PortError(path + ": not a serial device or terminal");
    // One program per line: a second writer would interleave its telegrams
    // with ours. Held until the port is closed.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        throwPortOpenError(path, errno, std::strerror(errno));
    applyLineSettings(fd.get(), settings, path);
    ::tcflush(fd.get(), TCIOFLUSH);
    return std::make_unique<PosixSerialPort>(std::move(fd), path);
}

} // namespace ptztools
