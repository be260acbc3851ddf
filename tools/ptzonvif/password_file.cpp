/*
 * Cuts the password from a file's already loaded text, wiping the caller's buffer and refusing an
 * empty or overlong result.
 */
#include "password_file.h"

#include "crypto.h"
#include "setup_error.h"

namespace ptzonvif {

std::string passwordOnFirstLine(const std::string &path, std::string &text)
{
    using ptztools::SetupError;
    const auto lineEnd = text.find_first_of("\r\n");
    std::string password = text.substr(0, lineEnd);
    // Wiped before the checks, so the caller's text is cleared even when one of them throws.
    ptztools::crypto::wipe(text);
    if (password.empty())
        throw SetupError("the password file " + path + " holds no password on its first line");
    if (password.size() > kLongestPassword) {
        ptztools::crypto::wipe(password);
        throw SetupError("the password in " + path + " is longer than " +
                         std::to_string(kLongestPassword) + " bytes");
    }
    return password;
}

} // namespace ptzonvif
