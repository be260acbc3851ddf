#include "password_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix_fd.h"
#include "setup_error.h"

namespace ptzonvif {

namespace {

// The folder that holds `path`, as the system would look it up.
std::string folderOf(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string readPasswordFile(const std::string &path,
                             const std::function<void(const std::string &)> &warn)
{
    using ptztools::SetupError;
    // Without blocking: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw SetupError("cannot open the password file " + path + ": " + std::strerror(errno));
    const ptztools::UniqueFd file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw SetupError("cannot read the password file " + path + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw SetupError("the password file " + path + " is not a regular file");
    if (info.st_uid != ::geteuid())
        throw SetupError("the password file " + path + " is owned by user " +
                         std::to_string(info.st_uid) + ", not by the user running the gateway (" +
                         std::to_string(::geteuid()) + ")");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw SetupError("the password file " + path +
                         " is open to its group or to others; allow only its owner (chmod 600)");
    const std::string folder = folderOf(path);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) == 0 && (folderInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        warn("the folder " + folder + " of the password file may be written by its group or " +
             "others, who could put another password file in its place");
    std::string text(kLongestPassword + 2, '\0');
    std::size_t length = 0;
    for (;;) {
        const ssize_t got = ::read(fd, text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw SetupError("cannot read the password file " + path + ": " + std::strerror(errno));
        if (got == 0 || (length += static_cast<std::size_t>(got)) == text.size())
            break;
    }
    text.resize(length);
    return passwordOnFirstLine(path, text);
}

} // namespace ptzonvif
