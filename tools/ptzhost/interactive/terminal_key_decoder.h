// The terminal's input as keys: ncurses names the keys it knows (arrows,
// PgUp, ...); what it does not know arrives as raw bytes, and an escape
// sequence among them (a mouse report, a title string, a bracketed paste,
// the answer to a query) is swallowed whole, never taken apart into keys
// that would move the camera or quit.
#pragma once

#include <optional>
#include <string>

#include "interactive_keys.h"

namespace ptztools {

class TerminalKeyDecoder {
public:
    // A key ncurses recognised.
    std::optional<Key> take(Key key);
    // A raw byte, 0 to 255.
    std::optional<Key> take(int byte);
    // ncurses saw the start of a mouse report (its KEY_MOUSE) but, with
    // the mouse not asked for, leaves the report's bytes: they follow.
    void mouseReport();
    // The terminal has nothing more for now: an ESC on its own is the
    // Escape key.
    std::optional<Key> idle();

private:
    enum class State {
        Ground,
        Escape,
        Csi,
        Ss3,
        String,
        StringEscape,
        Paste,
        Mouse,
        MouseStart,
        SgrMouse
    };
    std::optional<Key> ground(int byte);
    std::optional<Key> csiEnd(char final);

    State state_ = State::Ground;
    std::string params_;       // of a CSI sequence
    int mouseBytes_ = 0;       // still to come of an X10 mouse report
    std::size_t pasteEnd_ = 0; // how much of the paste's closing sequence has come
};

} // namespace ptztools
