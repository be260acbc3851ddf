// What the interactive screen shows, row by row, on every platform: the
// heading (driver, camera, line, refresh), the speed step and menu mode,
// the motion, a number being typed, the joystick, the status, the last
// telegrams and the key help, each row fitted to the width. The terminal
// (interactive_screen.cpp, ncurses) and the Windows console
// (windows/interactive_screen_windows.cpp) only paint these rows.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "fitted_row.h"
#include "interactive_keys.h"
#include "interactive_log.h"

namespace ptztools {

// How the motion keys behave, which the key help tells.
enum class KeyHelp {
    PressAgainStops, // a terminal: a key pressed again stops what it started
    HoldMoves,       // the Windows console: a key moves while held
};

struct ScreenView {
    std::string model;  // the driver's first model
    std::string camera; // "1", or "none"
    std::string line;   // where the telegrams go: "port /dev/ttyUSB0", "no port"
    std::chrono::milliseconds refresh{0};
    const KeyController &keys;
    const ActivityLog &log;
    std::string status;
    // With --joystick: the controller, and its stick's position and step,
    // each row in its forms.
    std::vector<RowForms> joystick{};
    KeyHelp help = KeyHelp::PressAgainStops;
};

enum class RowStyle { Normal, Heading, Underlined, Help };

struct ScreenRow {
    std::string text; // at most the screen's width, nothing to move the cursor
    RowStyle style = RowStyle::Normal;
    bool operator==(const ScreenRow &) const = default;
};

// The screen of `rows` rows (exactly that many) and `columns` columns: the
// rows at the top, the key help at the bottom (over the top ones on a
// screen too short for both), the newest telegrams in between.
std::vector<ScreenRow> screenRows(const ScreenView &view, int rows, int columns);

// The motion in progress: "motion: pan right, tilt up at step 6, zoom in,
// focus far", then shorter; "motion: stopped".
RowForms motionForms(const MotionState &motion, int step);

} // namespace ptztools
