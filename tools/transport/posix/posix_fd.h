// POSIX building blocks of the transports: complete writes on a
// non-blocking descriptor with a deadline, and a descriptor that closes
// itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ptztools {

// Writes every byte, retrying partial writes and EINTR and waiting (at most
// timeoutMs each time) while the device cannot take more. A socket is
// written with send(), so that a closed connection gives an error rather
// than SIGPIPE. Throws PortError.
void writeAllBytes(int fd, std::string_view bytes, int timeoutMs, const std::string &what,
                   bool socket = false);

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
