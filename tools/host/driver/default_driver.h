// The driver library a tool loads when none is given on its command line:
// the one PTZ_DRIVER names, else the one installed with the tools (on Linux
// the driver package's library, on Windows the DLL beside the program).
#pragma once

#include <string>

namespace ptztools {

// The environment variable that names the driver library.
inline constexpr const char *kDriverVariable = "PTZ_DRIVER";

// Where the driver library is when the command line gives none: PTZ_DRIVER
// when it is set and not empty, else the installed one.
std::string defaultDriverPath();

// The library to load: `given` when the command line names one, else
// defaultDriverPath(). Throws SetupError saying what was looked for when
// neither is there.
std::string chooseDriver(const std::string &given);

// What --version names: `given`, else PTZ_DRIVER's library; "" when neither.
std::string namedDriver(const std::string &given);

// Whether `path` is a shared library (ELF or PE) rather than a script or
// another text; a path that names no file at rest (none at all, a pipe)
// counts as a library when its name ends as one (.so, .so.N, .dll), so that
// loading a missing library says it is not there.
bool looksLikeLibrary(const std::string &path);

} // namespace ptztools
