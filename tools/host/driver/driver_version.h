// What --version tells of a driver library: its models and the version its
// file carries.
#pragma once

#include <optional>
#include <string>

#include "driver_library.h"

namespace ptztools {

// The version the library's file carries: on Linux the name the path leads
// to (libNAME.so.1.0.0 gives 1.0.0), on Windows the DLL's version resource;
// nothing when it carries none.
std::optional<std::string> driverFileVersion(const std::string &path);

// One line for --version: "driver PATH: MODEL[, MODEL...], version V".
std::string driverVersionLine(const DriverLibrary &driver);

} // namespace ptztools

namespace ptztools {

// What `PROGRAM --version [LIBRARY]` prints: "PROGRAM VERSION", then the
// driver's line when a library is given. Throws SetupError when the library
// does not load.
std::string versionText(const std::string &program, const std::string &library);

} // namespace ptztools

namespace ptztools {

// Prints versionText to standard output; the exit status: 0, or 2 after
// telling on standard error, prefixed with the program's name, why the
// library did not load or the text could not be written.
int printVersion(const std::string &program, const std::string &library);

} // namespace ptztools
