// A driver library of the kivdll_ host interface, loaded at run time by path.
#pragma once

#include <string>

#include "panasonic_wv_cs850_old.h"

namespace ptztools {

// The eight entry points every driver of this interface exports, typed as
// the driver's header declares them.
struct DriverApi {
    decltype(&kivdll_init) init = nullptr;
    decltype(&kivdll_release) release = nullptr;
    decltype(&kivdll_getModelList) getModelList = nullptr;
    decltype(&kivdll_getCapabilities) getCapabilities = nullptr;
    decltype(&kivdll_getIcon) getIcon = nullptr;
    decltype(&kivdll_handleEvent) handleEvent = nullptr;
    decltype(&kivdll_movePtz) movePtz = nullptr;
    decltype(&kivdll_execute) execute = nullptr;
};

// Each entry point's exported name with the member it fills, in one table:
// `visit(name, member)` for every one of them.
template <typename Api, typename Visit> void forEachEntryPoint(Api &api, Visit &&visit)
{
    visit("kivdll_init", api.init);
    visit("kivdll_release", api.release);
    visit("kivdll_getModelList", api.getModelList);
    visit("kivdll_getCapabilities", api.getCapabilities);
    visit("kivdll_getIcon", api.getIcon);
    visit("kivdll_handleEvent", api.handleEvent);
    visit("kivdll_movePtz", api.movePtz);
    visit("kivdll_execute", api.execute);
}

class DriverLibrary {
public:
    // Loads the library and resolves every entry point. Throws SetupError
    // naming the file and the missing piece.
    explicit DriverLibrary(const std::string &path);
    ~DriverLibrary();
    DriverLibrary(const DriverLibrary &) = delete;
    DriverLibrary &operator=(const DriverLibrary &) = delete;

    const DriverApi &api() const { return api_; }
    const std::string &path() const { return path_; }

private:
    void *handle_ = nullptr;
    DriverApi api_;
    std::string path_;
};

} // namespace ptztools
