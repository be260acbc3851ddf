// A capture's file on Windows: a descriptor of the C library, which keeps
// the system's reason in errno.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "capture_writer.h"

namespace ptztools {

int openCaptureFile(const std::string &path, const std::string &what)
{
    const int fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                           _S_IREAD | _S_IWRITE);
    if (fd < 0)
        throw CaptureError(path + ": cannot open " + what + ": " + std::strerror(errno));
    return fd;
}

} // namespace ptztools
