/*
 * Settles which driver path a tool uses and judges whether a path is a library at all. The
 * environment is read anew on each call, and an empty variable counts the same as an unset one.
 * Existence is checked only for the installed path in chooseDriver; a path from the command line
 * or the variable is returned as it stands.
 */
#include "default_driver.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "setup_error.h"

#ifdef _WIN32
#    include <windows.h>
#endif

namespace ptztools {

namespace {

std::string installedDriverPath()
{
#ifdef _WIN32
    // The DLL beside the program, as the distribution places it.
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        // A result equal to the buffer size means the name was cut off, so the buffer doubles,
        // from 260 to 520 and so on, until the name fits.
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    return (std::filesystem::path(program).parent_path() / PTZ_INSTALLED_DRIVER).string();
#else
    return PTZ_INSTALLED_DRIVER;
#endif
}

} // namespace

std::string defaultDriverPath()
{
    const char *named = std::getenv(kDriverVariable);
    if (named != nullptr && *named != '\0')
        return named;
    return installedDriverPath();
}

std::string chooseDriver(const std::string &given)
{
    if (!given.empty())
        return given;
    const char *named = std::getenv(kDriverVariable);
    if (named != nullptr && *named != '\0')
        return named;
    std::string installed = installedDriverPath();
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // absent.
    if (!std::filesystem::exists(installed, error))
        throw SetupError(std::string("LIBRARY is required: none is given, ") + kDriverVariable +
                         " is not set, and no driver is installed at " + installed);
    return installed;
}

std::string namedDriver(const std::string &given)
{
    if (!given.empty())
        return given;
    const char *named = std::getenv(kDriverVariable);
    return named != nullptr ? named : "";
}

bool looksLikeLibrary(const std::string &path)
{
    // Only a file at rest is opened: a pipe's first bytes are the script's.
    std::error_code error;
    std::ifstream file;
    if (std::filesystem::is_regular_file(path, error))
        file.open(path, std::ios::binary);
    if (!file.is_open()) {
        // Matches "libx.so", "libx.so.1.2" and "x.dll", but not "libx.so.old".
        static const std::regex libraryName(R"(.*(\.so(\.[0-9]+)*|\.dll|\.DLL)$)");
        return std::regex_match(path, libraryName);
    }
    char start[4] = {};
    file.read(start, sizeof start);
    const auto got = file.gcount();
    // The byte count guards short files: two bytes are enough for MZ, while ELF needs all four.
    return (got == 4 && start[0] == 0x7f && start[1] == 'E' && start[2] == 'L' &&
            start[3] == 'F') ||
           (got >= 2 && start[0] == 'M' && start[1] == 'Z');
}

} // namespace ptztools
