// Reads the gateway's password from a file that only its owner may read:
// a password on the command line would show in every process listing, and
// the gateway has no built-in one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace ptzonvif {

// The first line of the file, without its line end. Throws SetupError when
// the file is missing, not a regular file (a FIFO or a device is refused
// without waiting on it), owned by another user, open to its group or
// others, empty, or longer than any password. `warn` is told when the
// folder holding it may be written by its group or others, who could then
// put another file in its place.
//
// On Windows a FIFO is a named pipe and a device is NUL, CON or a COM port:
// refused the same; who may read the file is its access control list's
// business, which the gateway leaves to the administrator.
std::string readPasswordFile(const std::string &path,
                             const std::function<void(const std::string &)> &warn);

// The password the file's first `text` (read up to kLongestPassword + 2
// bytes) holds; `text` is wiped. Throws SetupError for no password or one
// too long.
constexpr std::size_t kLongestPassword = 1024;
std::string passwordOnFirstLine(const std::string &path, std::string &text);

} // namespace ptzonvif
