#include "password_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix_fd.h"
#include "setup_error.h"

namespace ptzonvif {

std::string readPasswordFile(const std::string &path)
{
    constexpr std::size_t kLongest = 1024;
    using ptztools::SetupError;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw SetupError("cannot open the password file " + path + ": " + std::strerror(errno));
    const ptztools::UniqueFd file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw SetupError("the password file " + path + " is not a regular file");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw SetupError("the password file " + path +
                         " is open to its group or to others; allow only its owner (chmod 600)");
    std::string text(kLongest + 2, '\0');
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
    const auto lineEnd = text.find_first_of("\r\n");
    std::string password = text.substr(0, lineEnd);
    std::memset(text.data(), 0, text.size());
    if (password.empty())
        throw SetupError("the password file " + path + " holds no password on its first line");
    if (password.size() > kLongest)
        throw SetupError("the password in " + path + " is longer than " + std::to_string(kLongest) +
                         " bytes");
    return password;
}

} // namespace ptzonvif
