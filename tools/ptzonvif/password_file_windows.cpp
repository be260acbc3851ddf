#include "password_file.h"

#include <windows.h>

#include "setup_error.h"
#include "wide_text.h"
#include "windows_error.h"

namespace ptzonvif {
namespace {

// The handle closed on every way out of the reader.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle() { CloseHandle(handle_); }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

std::string readPasswordFile(const std::string &path,
                             const std::function<void(const std::string &)> &)
{
    using ptztools::SetupError;
    // A folder opens too (backup semantics), to be refused as a FIFO or a
    // device is below rather than with "access denied".
    const HANDLE handle =
        CreateFileW(ptztools::widened(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw SetupError("cannot open the password file " + path + ": " +
                         ptztools::windowsErrorText(GetLastError()));
    const FileHandle file(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw SetupError("the password file " + path + " is not a regular file");
    std::string text(kLongestPassword + 2, '\0');
    std::size_t length = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, text.data() + length, static_cast<DWORD>(text.size() - length), &got,
                      nullptr))
            throw SetupError("cannot read the password file " + path + ": " +
                             ptztools::windowsErrorText(GetLastError()));
        if (got == 0 || (length += got) == text.size())
            break;
    }
    text.resize(length);
    return passwordOnFirstLine(path, text);
}

} // namespace ptzonvif
