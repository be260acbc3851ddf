// A driver library loaded with dlopen, by the path given.
#include <dlfcn.h>

#include "native_library.h"
#include "setup_error.h"

namespace ptztools::native_library {

void *open(const std::string &path)
{
    // A path without a slash would be searched for on the library path; a
    // host loads the file it was given.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void *handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *why = ::dlerror();
        throw SetupError("cannot load driver library " + path + ": " +
                         (why != nullptr ? why : "unknown reason"));
    }
    return handle;
}

Symbol find(void *handle, const char *name)
{
    // POSIX guarantees that a data pointer from dlsym converts to a function
    // pointer.
    return reinterpret_cast<Symbol>(::dlsym(handle, name));
}

void close(void *handle) { ::dlclose(handle); }

} // namespace ptztools::native_library
