#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix_fd.h"
#include "record_file.h"
#include "setup_error.h"

namespace ptztools {

int openRecordDescriptor(const std::string &path)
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
    return fd.release();
}

} // namespace ptztools
