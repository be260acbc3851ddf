#include "driver_library.h"

#include <dlfcn.h>

#include "setup_error.h"

namespace ptztools {
namespace {

template <typename Function>
void resolve(void *handle, const std::string &path, const char *name, Function &into)
{
    void *symbol = ::dlsym(handle, name);
    if (symbol == nullptr)
        throw SetupError(path + ": the library does not export " + name);
    // POSIX guarantees that a data pointer from dlsym converts to a function
    // pointer.
    into = reinterpret_cast<Function>(symbol);
}

} // namespace

DriverLibrary::DriverLibrary(const std::string &path) : path_(path)
{
    // A path without a slash would be searched for on the library path; a
    // host loads the file it was given.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char *why = ::dlerror();
        throw SetupError("cannot load driver library " + path + ": " +
                         (why != nullptr ? why : "unknown reason"));
    }
    try {
        resolve(handle_, path, "kivdll_init", api_.init);
        resolve(handle_, path, "kivdll_release", api_.release);
        resolve(handle_, path, "kivdll_getModelList", api_.getModelList);
        resolve(handle_, path, "kivdll_getCapabilities", api_.getCapabilities);
        resolve(handle_, path, "kivdll_getIcon", api_.getIcon);
        resolve(handle_, path, "kivdll_handleEvent", api_.handleEvent);
        resolve(handle_, path, "kivdll_movePtz", api_.movePtz);
        resolve(handle_, path, "kivdll_execute", api_.execute);
    } catch (...) {
        ::dlclose(handle_);
        throw;
    }
}

DriverLibrary::~DriverLibrary() { ::dlclose(handle_); }

} // namespace ptztools
