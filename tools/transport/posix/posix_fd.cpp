#include "posix_fd.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port_error.h"

namespace ptztools {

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

void writeAllBytes(int fd, std::string_view bytes, int timeoutMs, const std::string &what,
                   bool socket)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const char *from = bytes.data() + done;
        const std::size_t size = bytes.size() - done;
        ssize_t n = socket ? ::send(fd, from, size, MSG_NOSIGNAL) : ::write(fd, from, size);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throw PortError(what + ": cannot write: " + std::strerror(errno));
        pollfd p{fd, POLLOUT, 0};
        int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            throw PortError(what + ": cannot wait for output: " + std::strerror(errno));
        if (ready == 0)
            throw PortError(what + ": the device takes no more bytes (waited " +
                            std::to_string(timeoutMs) + " ms)");
        if ((p.revents & (POLLERR | POLLHUP)) != 0 && (p.revents & POLLOUT) == 0)
            throw PortError(what + ": the device hung up");
    }
}

} // namespace ptztools
