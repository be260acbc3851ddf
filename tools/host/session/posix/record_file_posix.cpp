#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host_session.h"
#include "posix_fd.h"
#include "record_file.h"
#include "setup_error.h"

namespace ptztools {
namespace {

class PosixRecordFile final : public RecordFile {
public:
    PosixRecordFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

    void write(std::string_view bytes) override
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            throw OutputError(path_ + ": cannot write the record file: " +
                              (n < 0 ? std::strerror(errno) : "nothing written"));
        }
    }

private:
    UniqueFd fd_;
    std::string path_;
};

} // namespace

std::unique_ptr<RecordFile> openRecordFile(const std::string &path)
{
    // O_NONBLOCK only for the open: a FIFO with no reader gives ENXIO
    // instead of waiting for one.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == ENXIO)
            throw SetupError(path + ": cannot open the record file: a FIFO that no program reads "
                                    "(start its reader first)");
        throw SetupError(path + ": cannot open the record file: " + std::strerror(errno));
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw SetupError(path + ": cannot use the record file: " + std::strerror(errno));
    return std::make_unique<PosixRecordFile>(std::move(fd), path);
}

} // namespace ptztools
