// POSIX building blocks of the port layer: raw termios set-up, reads with a
// timeout and complete writes on a non-blocking descriptor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "line_settings.h"
#include "serial_port.h"

namespace ptztools {

// Puts the terminal on fd into raw mode with the given settings, no flow
// control, receiver on, modem lines ignored; then reads the settings back and
// throws PortError if the device did not take them. `what` names the device
// in messages.
void applyLineSettings(int fd, const LineSettings &settings, const std::string &what);

// The settings the terminal on fd has now, as far as LineSettings can say.
// Throws PortError.
LineSettings readLineSettings(int fd, const std::string &what);

// poll + read, retrying EINTR. Closed on end of file or hang-up.
ReadResult readWithTimeout(int fd, char *buffer, std::size_t size, int timeoutMs,
                           const std::string &what);

// Writes every byte, retrying partial writes and EINTR and waiting (at most
// timeoutMs each time) while the device cannot take more. Throws PortError.
void writeAllBytes(int fd, std::string_view bytes, int timeoutMs, const std::string &what);

// Closes fd on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : fd_(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

} // namespace ptztools
