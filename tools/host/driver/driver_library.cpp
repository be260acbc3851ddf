/*
 * Opens a library and fills the whole DriverApi table from its exports, so a constructed object
 * has no unresolved entry.
 */
#include "driver_library.h"

#include "native_library.h"
#include "setup_error.h"

#include <type_traits>

namespace ptztools {

DriverLibrary::DriverLibrary(const std::string &path)
    : handle_(native_library::open(path)), path_(path)
{
    try {
        forEachEntryPoint(api_, [&](const char *name, auto &entry) {
            const native_library::Symbol symbol = native_library::find(handle_, name);
            if (symbol == nullptr)
                throw SetupError(path + ": the library does not export " + name);
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(symbol);
        });
    } catch (...) {
        // The destructor does not run when the constructor throws, so the handle is closed here.
        native_library::close(handle_);
        throw;
    }
}

DriverLibrary::~DriverLibrary() { native_library::close(handle_); }

} // namespace ptztools
