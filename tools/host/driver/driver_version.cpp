/*
 * Builds the version text and prints it, turning the outcome into an exit status. printVersion
 * asks versionText for the text, which loads the library only if one is named and adds a line with
 * its models and version. The version comes from the file, its resource on Windows and its name
 * elsewhere, not from the driver's code. A SetupError on the way ends as a message on standard
 * error and a failure status.
 */
#include "driver_version.h"

#include <filesystem>
#include <regex>

#include <iostream>

#include "exit_status.h"
#include "setup_error.h"
#include "tool_version.h"
#include "write_error.h"

#ifdef _WIN32
#    include <windows.h>

#    include <vector>
#endif

namespace ptztools {

std::optional<std::string> driverFileVersion(const std::string &path)
{
#ifdef _WIN32
    const std::wstring file = std::filesystem::path(path).wstring();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<unsigned char> data(size);
    VS_FIXEDFILEINFO *info = nullptr;
    UINT length = 0;
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data()) ||
        !::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&info), &length) ||
        info == nullptr)
        return std::nullopt;
    // `info` points into `data`, which must still exist here. The version is four 16-bit parts, of
    // which the first three are used: 0x00010002 and 0x00030004 give "1.2.3".
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS));
#else
    std::error_code error;
    // Following symbolic links lets a plain "libx.so" that points to "libx.so.1.2.3" yield
    // "1.2.3". A path that does not resolve has no version.
    const auto file = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    static const std::regex versioned(R"(\.so\.([0-9]+(\.[0-9]+)*)$)");
    std::smatch match;
    const std::string name = file.filename().string();
    if (!std::regex_search(name, match, versioned))
        return std::nullopt;
    return match[1].str();
#endif
}

std::string driverVersionLine(const DriverLibrary &driver)
{
    std::string models;
    // The list ends at a null pointer; a null list is treated like an empty one and reads "no
    // model".
    const char *const *list = driver.api().getModelList(nullptr);
    for (std::size_t i = 0; list != nullptr && list[i] != nullptr; ++i)
        models += (models.empty() ? "" : ", ") + std::string(list[i]);
    const auto version = driverFileVersion(driver.path());
    return "driver " + driver.path() + ": " + (models.empty() ? "no model" : models) + ", " +
           (version ? "version " + *version : "no version in its file");
}

} // namespace ptztools

namespace ptztools {

std::string versionText(const std::string &program, const std::string &library)
{
    std::string text = program + " " + kToolVersion + "\n";
    if (!library.empty())
        text += driverVersionLine(DriverLibrary(library)) + "\n";
    return text;
}

} // namespace ptztools

namespace ptztools {

int printVersion(const std::string &program, const std::string &library)
{
    try {
        // The text is complete before printing starts, so a library that fails to load leaves
        // standard output untouched.
        switch (printToStandardOutput(versionText(program, library))) {
        case Printed::Done:
            return kStatusDone;
        case Printed::ReaderGone:
            return kStatusReaderGone;
        case Printed::Failed:
            break;
        }
        // Caught just below, so a failed write is reported in the same way as a failed load.
        throw SetupError("standard output: cannot write the version");
    } catch (const SetupError &e) {
        std::cerr << program << ": error: " << e.what() << '\n';
        return kStatusFailed;
    }
}

} // namespace ptztools
