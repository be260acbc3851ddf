// The driver DLL as a Windows host sees it: loaded by its file name with
// LoadLibrary, each entry point looked up by its plain name.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "panasonic_wv_cs850_old.h"

namespace pwc_test {

inline constexpr const char *driverFileName = PWC_DLL_FILE_NAME;

// Owns one LoadLibrary reference. The entry points are null when the DLL did
// not load or lacks the name.
class DriverDll {
public:
    DriverDll() : module_(LoadLibraryA(driverFileName))
    {
        init = lookUp<decltype(&kivdll_init)>("kivdll_init");
        release = lookUp<decltype(&kivdll_release)>("kivdll_release");
        getModelList = lookUp<decltype(&kivdll_getModelList)>("kivdll_getModelList");
        getCapabilities = lookUp<decltype(&kivdll_getCapabilities)>("kivdll_getCapabilities");
        getIcon = lookUp<decltype(&kivdll_getIcon)>("kivdll_getIcon");
        handleEvent = lookUp<decltype(&kivdll_handleEvent)>("kivdll_handleEvent");
        movePtz = lookUp<decltype(&kivdll_movePtz)>("kivdll_movePtz");
        execute = lookUp<decltype(&kivdll_execute)>("kivdll_execute");
    }
    ~DriverDll()
    {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    DriverDll(const DriverDll &) = delete;
    DriverDll &operator=(const DriverDll &) = delete;

    HMODULE module() const { return module_; }

    decltype(&kivdll_init) init = nullptr;
    decltype(&kivdll_release) release = nullptr;
    decltype(&kivdll_getModelList) getModelList = nullptr;
    decltype(&kivdll_getCapabilities) getCapabilities = nullptr;
    decltype(&kivdll_getIcon) getIcon = nullptr;
    decltype(&kivdll_handleEvent) handleEvent = nullptr;
    decltype(&kivdll_movePtz) movePtz = nullptr;
    decltype(&kivdll_execute) execute = nullptr;

private:
    template <typename Function> Function lookUp(const char *name) const
    {
        if (module_ == nullptr) {
            return nullptr;
        }
        // GetProcAddress hands back a generic function pointer; the header's
        // declaration gives the real type.
        return reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    }

    HMODULE module_;
};

} // namespace pwc_test
