// What loading a shared library takes on this platform: dlopen and dlsym
// (driver_library_posix.cpp), LoadLibrary and GetProcAddress
// (driver_library_windows.cpp). DriverLibrary resolves its entry points
// through these.
#pragma once

#include <string>

namespace ptztools::native_library {

// Any exported function, before it is given its own type.
using Symbol = void (*)();

// Loads the file at `path` (not one of the same name on a search path).
// Throws SetupError naming the file and the system's reason.
void *open(const std::string &path);
// The exported function `name`, or null when the library has none.
Symbol find(void *handle, const char *name);
void close(void *handle);

} // namespace ptztools::native_library
