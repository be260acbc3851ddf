// A driver DLL loaded with LoadLibrary, by the path given: a relative path is
// made absolute first, so that Windows loads that file and finds the DLLs it
// needs next to it, not a DLL of the same name on the search path.
#include "native_library.h"
#include "setup_error.h"
#include "wide_text.h"
#include "windows_error.h"

#include <windows.h>

#include <vector>

namespace ptztools::native_library {

void *open(const std::string &path)
{
    const std::wstring given = widened(path);
    std::vector<wchar_t> full(32768);
    const DWORD length =
        ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        throw SetupError("cannot load driver library " + path + ": " +
                         windowsErrorText(::GetLastError()));
    // No message box for a DLL that fails to load: the error is reported.
    const UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = ::LoadLibraryExW(full.data(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = ::GetLastError();
    ::SetErrorMode(previous);
    if (module == nullptr)
        throw SetupError("cannot load driver library " + path + ": " + windowsErrorText(error));
    return module;
}

Symbol find(void *handle, const char *name)
{
    return reinterpret_cast<Symbol>(::GetProcAddress(static_cast<HMODULE>(handle), name));
}

void close(void *handle) { ::FreeLibrary(static_cast<HMODULE>(handle)); }

} // namespace ptztools::native_library
