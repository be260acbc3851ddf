// The record file on Windows: a descriptor of the C library, which keeps
// the system's reason in errno.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "record_file.h"
#include "setup_error.h"

namespace ptztools {

int openRecordDescriptor(const std::string &path)
{
    const int fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                           _S_IREAD | _S_IWRITE);
    if (fd < 0)
        throw SetupError(path + ": cannot open the record file: " + std::strerror(errno));
    return fd;
}

} // namespace ptztools
