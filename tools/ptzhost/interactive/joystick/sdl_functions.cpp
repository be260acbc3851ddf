#include "sdl_functions.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "setup_error.h"

namespace ptztools {

namespace {

// The runtime library of Debian's libsdl2-2.0-0 (SDL2's soname).
constexpr const char *kSdlLibrary = "libSDL2-2.0.so.0";

SdlFunctions load()
{
    // Kept loaded for the program's life: SDL may run threads of its own.
    void *library = ::dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char *why = ::dlerror();
        throw SetupError(
            std::string("--joystick needs SDL2 (") + kSdlLibrary +
            ", Debian package libsdl2-2.0-0): " + (why != nullptr ? why : "not found"));
    }
    SdlFunctions functions;
    const auto resolve = [library](auto &into, const char *name) {
        void *symbol = ::dlsym(library, name);
        if (symbol == nullptr)
            throw SetupError(std::string(kSdlLibrary) + " has no " + name);
        // POSIX guarantees that a data pointer from dlsym converts to a
        // function pointer.
        into = reinterpret_cast<std::remove_reference_t<decltype(into)>>(symbol);
    };
#define PTZ_SDL_RESOLVE(name) resolve(functions.name, #name);
    PTZ_SDL_FUNCTIONS(PTZ_SDL_RESOLVE)
#undef PTZ_SDL_RESOLVE
    return functions;
}

} // namespace

const SdlFunctions &sdl()
{
    static const SdlFunctions functions = load();
    return functions;
}

} // namespace ptztools
