// The full screen of ptzhost's interactive mode: on a terminal through
// ncurses (interactive_screen.cpp), which also reads the keys; in a Windows
// console through the console API (windows/interactive_screen_windows.cpp).
// Both paint the rows of screen_layout.h at the window's size. The screen
// is given back when the object goes, or earlier by restore().
#pragma once

#include <optional>

#include "interactive_keys.h"
#include "screen_layout.h"
#include "terminal_key_decoder.h"

namespace ptztools {

class Terminal {
public:
    // Takes over the terminal on standard input and output (the console
    // window on Windows). Throws SetupError when it is no terminal ncurses
    // can drive (no console).
    Terminal();
    ~Terminal() { restore(); }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    // The next key typed, if one is waiting. Keys of no use here, and a
    // change of the window's size, give std::nullopt with `anything` set.
    // Escape sequences it does not know are swallowed whole. (Terminal
    // only: the console's keys come as input events.)
    std::optional<Key> readKey(bool &anything);
    // The window changed its size: the next draw fills it whole. (Terminal
    // only: the console's draw reads the window's size each time.)
    void resized();
    void draw(const ScreenView &view);
    void restore();

private:
    bool active_ = false;
    TerminalKeyDecoder decoder_;
};

} // namespace ptztools
