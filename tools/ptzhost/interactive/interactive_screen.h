// The full-screen terminal of ptzhost's interactive mode (ncurses): reads
// keys, draws the camera, the speed, the motion, the last telegrams and the
// key help. The terminal is restored when the object goes, or earlier by
// restore().
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "interactive_keys.h"
#include "interactive_log.h"
#include "terminal_key_decoder.h"

namespace ptztools {

struct ScreenView {
    std::string model;  // the driver's first model
    std::string camera; // "1", or "none"
    std::string line;   // where the telegrams go: "port /dev/ttyUSB0", "no port"
    std::chrono::milliseconds refresh{0};
    const KeyController &keys;
    const ActivityLog &log;
    std::string status;
    // With --joystick: the controller, and its stick's position and step.
    std::vector<std::string> joystick{};
};

class Terminal {
public:
    // Takes over the terminal on standard input and output. Throws
    // SetupError when it is no terminal ncurses can drive.
    Terminal();
    ~Terminal() { restore(); }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    // The next key typed, if one is waiting. Keys of no use here, and a
    // change of the window's size, give std::nullopt with `anything` set.
    // Escape sequences it does not know are swallowed whole.
    std::optional<Key> readKey(bool &anything);
    void draw(const ScreenView &view);
    void restore();

private:
    bool active_ = false;
    TerminalKeyDecoder decoder_;
};

// "pan right, tilt up at step 6, zoom in, focus far"; "stopped".
std::string motionText(const MotionState &motion, int step);

} // namespace ptztools
