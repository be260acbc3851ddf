// A driver library of the kivdll_ host interface, loaded at run time by path.
#pragma once

#include <string>

#include "panasonic_wv_cs850_old.h"

namespace ptztools {

// The eight entry points every driver of this interface exports.
struct DriverApi {
    DriverInstance *(*init)(void *, int64_t, const char *, sendBytes, int64_t) = nullptr;
    void (*release)(DriverInstance *) = nullptr;
    const char *const *(*getModelList)(void *) = nullptr;
    const char *(*getCapabilities)(void *) = nullptr;
    void *(*getIcon)(void *, int32_t, void *) = nullptr;
    void (*handleEvent)(DriverInstance *, const char *, const char *) = nullptr;
    int32_t (*movePtz)(DriverInstance *, int32_t, int32_t, int32_t) = nullptr;
    int32_t (*execute)(DriverInstance *, int32_t, int32_t) = nullptr;
};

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
