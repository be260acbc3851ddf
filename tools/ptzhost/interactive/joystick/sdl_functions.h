// SDL2, loaded when a joystick is asked for and not before: a program that
// links SDL loads it and the many libraries it needs at every start, which
// costs ptzhost --help most of its time. The functions the controller
// source calls, resolved from libSDL2-2.0.so.0 at its first use (SDL's
// headers give their types; nothing links SDL).
#pragma once

#include <SDL.h>

namespace ptztools {

#define PTZ_SDL_FUNCTIONS(X)         \
    X(SDL_GameControllerClose)       \
    X(SDL_GameControllerGetAxis)     \
    X(SDL_GameControllerGetJoystick) \
    X(SDL_GameControllerName)        \
    X(SDL_GameControllerOpen)        \
    X(SDL_GetError)                  \
    X(SDL_InitSubSystem)             \
    X(SDL_IsGameController)          \
    X(SDL_JoystickClose)             \
    X(SDL_JoystickGetAttached)       \
    X(SDL_JoystickGetAxis)           \
    X(SDL_JoystickInstanceID)        \
    X(SDL_JoystickName)              \
    X(SDL_JoystickOpen)              \
    X(SDL_NumJoysticks)              \
    X(SDL_PollEvent)                 \
    X(SDL_Quit)                      \
    X(SDL_QuitSubSystem)             \
    X(SDL_SetHint)                   \
    X(SDL_WasInit)

struct SdlFunctions {
// A function's name, which no parentheses may enclose.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define PTZ_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    PTZ_SDL_FUNCTIONS(PTZ_SDL_MEMBER)
#undef PTZ_SDL_MEMBER
};

// SDL2's functions, loaded at the first call. Throws SetupError naming the
// library and the reason when SDL2 is not installed or lacks a function.
const SdlFunctions &sdl();

} // namespace ptztools
