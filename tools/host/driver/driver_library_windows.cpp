// A driver DLL loaded with LoadLibrary, by the path given: a relative path is
// made absolute first, so that Windows loads that file and finds the DLLs it
// needs next to it, not a DLL of the same name on the search path.
#include "driver_library.h"
#include "setup_error.h"
#include "wide_text.h"
#include "windows_error.h"

#include <windows.h>

#include <vector>

namespace ptztools {
namespace {

template <typename Function>
void resolve(HMODULE module, const std::string &path, const char *name, Function &into)
{
    FARPROC symbol = ::GetProcAddress(module, name);
    if (symbol == nullptr)
        throw SetupError(path + ": the library does not export " + name);
    into = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(symbol));
}

} // namespace

DriverLibrary::DriverLibrary(const std::string &path) : path_(path)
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
    handle_ = module;
    try {
        resolve(module, path, "kivdll_init", api_.init);
        resolve(module, path, "kivdll_release", api_.release);
        resolve(module, path, "kivdll_getModelList", api_.getModelList);
        resolve(module, path, "kivdll_getCapabilities", api_.getCapabilities);
        resolve(module, path, "kivdll_getIcon", api_.getIcon);
        resolve(module, path, "kivdll_handleEvent", api_.handleEvent);
        resolve(module, path, "kivdll_movePtz", api_.movePtz);
        resolve(module, path, "kivdll_execute", api_.execute);
    } catch (...) {
        ::FreeLibrary(module);
        throw;
    }
}

DriverLibrary::~DriverLibrary() { ::FreeLibrary(static_cast<HMODULE>(handle_)); }

} // namespace ptztools
