// Reads the gateway's password from a file that only its owner may read:
// a password on the command line would show in every process listing, and
// the gateway has no built-in one.
#pragma once

#include <string>

namespace ptzonvif {

// The first line of the file, without its line end. Throws SetupError when
// the file is missing, not a regular file, open to its group or others,
// empty, or longer than any password.
std::string readPasswordFile(const std::string &path);

} // namespace ptzonvif
