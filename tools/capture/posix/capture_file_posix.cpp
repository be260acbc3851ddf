#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture_writer.h"
#include "posix_fd.h"

namespace ptztools {

int openCaptureFile(const std::string &path, const std::string &what)
{
    // O_NONBLOCK only for the open: a FIFO with no reader gives ENXIO
    // instead of waiting for one.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == ENXIO)
            throw CaptureError(path + ": cannot open " + what +
                               ": a FIFO that no program reads (start its reader first)");
        throw CaptureError(path + ": cannot open " + what + ": " + std::strerror(errno));
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw CaptureError(path + ": cannot use " + what + ": " + std::strerror(errno));
    return fd.release();
}

} // namespace ptztools
