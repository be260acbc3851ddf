// What a platform gives ptzhost's interactive mode: its keys on the event
// loop and its screen. The terminal (ncurses, interactive_host.cpp) and the
// Windows console (windows/interactive_host_windows.cpp) each make one.
#pragma once

#include "exit_policy.h"
#include "interactive_screen.h"
#include "key_source.h"

namespace ptztools {

// The keys and the screen they are typed at. What it took over is given
// back when it goes; the screen earlier, by restoreScreen().
class InteractiveConsole {
public:
    virtual ~InteractiveConsole() = default;

    virtual KeySource &keys() = 0;
    // True when the keys report their releases, so that a key is held until
    // it comes up; false when a held key shows only by its repeat.
    virtual bool reportsReleases() const = 0;
    // The way out when the keys were lost: as the terminal's hang-up.
    virtual WayOut keysLost() const = 0;

    virtual void draw(const ScreenView &view) = 0;
    // Before anything is printed at the end.
    virtual void restoreScreen() = 0;
};

} // namespace ptztools
