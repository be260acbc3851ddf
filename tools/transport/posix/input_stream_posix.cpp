// A regular file cannot wait on the loop (epoll refuses it) and never makes
// a reader wait: it is read in pieces posted to the loop, as is a device that
// epoll refuses (/dev/null). Pipes, terminals
// and sockets are waited on, then read. The descriptor's flags are left as
// they are: standard input is often shared with the shell.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "input_stream.h"
#include "port_error.h"
#include "posix_fd.h"
#include "stream_guard.h"

namespace ptztools {
namespace {

class FdInputStream final : public ByteStream {
public:
    FdInputStream(asio::io_context &io, UniqueFd fd, std::string name)
        : io_(io), waiter_(io), name_(std::move(name))
    {
        struct stat st {};
        regular_ = ::fstat(fd.get(), &st) == 0 && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode) &&
                   !S_ISSOCK(st.st_mode);
        waiter_.assign(fd.release());
    }

    const std::string &name() const override { return name_; }

    void start(Handlers handlers) override
    {
        handlers_ = std::move(handlers);
        next();
    }

    void stop() override
    {
        handlers_ = {};
        boost::system::error_code ignored;
        waiter_.cancel(ignored);
    }

private:
    void next()
    {
        if (regular_) {
            asio::post(io_, [this, alive = guard_.token()] {
                if (!alive.expired() && handlers_.ended)
                    readNow();
            });
            return;
        }
        waiter_.async_wait(asio::posix::stream_descriptor::wait_read,
                           [this, alive = guard_.token()](boost::system::error_code ec) {
                               if (alive.expired() || !handlers_.ended ||
                                   ec == asio::error::operation_aborted)
                                   return;
                               if (ec == asio::error::operation_not_supported) {
                                   // A device the loop cannot wait on
                                   // (/dev/null): its reads never wait
                                   // either.
                                   regular_ = true;
                                   readNow();
                               } else if (ec) {
                                   end(name_ + ": cannot read: " + ec.message());
                               } else
                                   readNow();
                           });
    }

    void readNow()
    {
        ssize_t n = ::read(waiter_.native_handle(), buffer_.data(), buffer_.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return next();
        if (n < 0)
            return end(name_ + ": cannot read: " + std::strerror(errno));
        if (n == 0)
            return end(std::nullopt);
        handlers_.received(std::string_view(buffer_.data(), static_cast<std::size_t>(n)));
        if (handlers_.ended)
            next();
    }

    void end(const std::optional<std::string> &failure)
    {
        auto ended = std::move(handlers_.ended);
        handlers_ = {};
        ended(failure);
    }

    asio::io_context &io_;
    asio::posix::stream_descriptor waiter_;
    std::string name_;
    bool regular_ = false;
    Handlers handlers_;
    std::array<char, 4096> buffer_{};
    StreamGuard guard_;
};

} // namespace

std::unique_ptr<ByteStream> openInputStream(asio::io_context &io, const std::string &path,
                                            const std::string &what)
{
    const std::string opening = what.empty() ? ": cannot open: " : ": cannot open " + what + ": ";
    if (path == "-") {
        UniqueFd fd(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
        if (fd.get() < 0)
            throw PortError("standard input" + opening + std::strerror(errno));
        return std::make_unique<FdInputStream>(io, std::move(fd), "standard input");
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        throw PortError(path + opening + std::strerror(errno));
    return std::make_unique<FdInputStream>(io, std::move(fd), path);
}

} // namespace ptztools
