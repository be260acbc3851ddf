#include "screen_layout.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace ptztools {
namespace {

// A status or error message takes up to this many rows before it is cut.
constexpr std::size_t kStatusRows = 3;

// The key help, each row in its forms, longest first. The longest fit 80
// columns, the middle ones 60, the shortest 40.
using HelpForms = std::array<const char *, 3>;

constexpr HelpForms kMenuHelp{
    "m menu  s menu S  Enter OK  Esc leave menu  N g preset N  c N Enter camera N",
    "m menu  Enter OK  Esc leave  N g preset  c N Enter camera",
    "m menu  N g preset  c N Enter camera",
};

// A terminal: a key pressed again stops what it started.
constexpr std::array<HelpForms, 3> kPressAgainHelp{{
    {"arrows pan/tilt (same arrow again: stop)  space stop all  +/- speed  q quit",
     "arrows pan/tilt (again: stop)  space stop  +/- speed  q quit",
     "arrows move  space stop  q quit"},
    {"PgUp/PgDn or z/x zoom in/out  f/n focus far/near  (again: stop)",
     "PgUp/PgDn z/x zoom in/out  f/n focus far/near  (again: stop)",
     "z/x zoom  f/n focus  +/- speed"},
    kMenuHelp,
}};

// The Windows console: a key moves while it is held.
constexpr std::array<HelpForms, 3> kHoldHelp{{
    {"arrows pan/tilt (hold: move, let go: stop)  space stop all  +/- speed  q quit",
     "arrows pan/tilt (hold)  space stop  +/- speed  q quit",
     "arrows move (hold)  space stop  q quit"},
    {"PgUp/PgDn or z/x zoom in/out  f/n focus far/near  (hold: move, let go: stop)",
     "PgUp/PgDn z/x zoom in/out  f/n focus far/near  (hold)", "z/x zoom  f/n focus  +/- speed"},
    kMenuHelp,
}};

constexpr HelpForms kJoystickHelp{
    "stick pan/tilt  LT/RT zoom  LB/RB focus  Start menu (D-pad, A OK)  Back camera",
    "stick move  LT/RT zoom  LB/RB focus  Start menu  Back camera",
    "LT/RT zoom  LB/RB focus  Start menu",
};

// What the number being typed is for, and the keys that end it: the
// words around the digits, longest first.
struct EntryForms {
    const char *name;
    std::array<const char *, 3> after;
};
constexpr EntryForms kPresetEntry{
    "preset ", {"_   (g goes to it, Esc cancels)", "_  (g: go, Esc: cancel)", "_"}};
constexpr EntryForms kCameraEntry{
    "camera ", {"_   (Enter switches, Esc cancels)", "_  (Enter: switch, Esc: cancel)", "_"}};

RowForms forms(const HelpForms &help) { return RowForms(help.begin(), help.end()); }

RowForms headingForms(const ScreenView &view)
{
    const std::string camera = "camera " + view.camera;
    const std::string refresh = std::to_string(view.refresh.count()) + " ms";
    return {
        "ptzhost  " + view.model + "  " + camera + "  " + view.line + "  refresh every " + refresh,
        "ptzhost  " + view.model + "  " + camera + "  " + view.line + "  refresh " + refresh,
        view.model + "  " + camera + "  " + view.line + "  refresh " + refresh,
        camera + "  " + view.line + "  refresh " + refresh,
        camera + "  " + view.line,
        camera,
    };
}

RowForms speedForms(const KeyController &keys)
{
    const std::string step = "step " + std::to_string(keys.speedStep());
    const std::string range =
        " of " + std::to_string(keys.slowestStep()) + "-" + std::to_string(keys.fastestStep());
    const std::string host = " (host speed " + std::to_string(keys.speed()) + ")";
    if (!keys.menuMode())
        return {"speed " + step + range + host, "speed " + step + range, step + range};
    const std::string menu = "   MENU: arrows send NORTH/SOUTH/WEST/EAST, Esc leaves";
    return {
        "speed " + step + range + host + menu,
        "speed " + step + range + menu,
        step + range + "   MENU: arrows send N/S/W/E, Esc leaves",
        step + range + "  MENU, Esc leaves",
    };
}

RowForms entryForms(const KeyController &keys)
{
    const EntryForms *entry = nullptr;
    switch (keys.entry()) {
    case KeyController::Entry::Preset:
        entry = &kPresetEntry;
        break;
    case KeyController::Entry::Camera:
        entry = &kCameraEntry;
        break;
    case KeyController::Entry::None:
        return {""};
    }
    RowForms out;
    for (const char *after : entry->after)
        out.push_back(entry->name + keys.entryDigits() + after);
    return out;
}

} // namespace

std::vector<ScreenRow> screenRows(const ScreenView &view, int rows, int columns)
{
    const auto width = static_cast<std::size_t>(std::max(columns, 1));
    const auto height = static_cast<std::size_t>(std::max(rows, 0));
    const KeyController &keys = view.keys;

    std::vector<ScreenRow> top;
    const auto add = [&](const RowForms &forms, RowStyle style) {
        top.push_back({fittedRow(forms, width), style});
    };
    add(headingForms(view), RowStyle::Heading);
    add(speedForms(keys), RowStyle::Normal);
    add(motionForms(keys.motion(), keys.speedStep()), RowStyle::Normal);
    add(entryForms(keys), RowStyle::Normal);
    for (const RowForms &joystick : view.joystick)
        add(joystick, RowStyle::Normal);
    for (std::string &status : wrappedRows(view.status, width, kStatusRows))
        top.push_back({std::move(status), RowStyle::Normal});
    add({"last telegrams:"}, RowStyle::Underlined);

    std::vector<ScreenRow> help;
    const auto &helpRows = view.help == KeyHelp::HoldMoves ? kHoldHelp : kPressAgainHelp;
    for (const HelpForms &row : helpRows)
        help.push_back({fittedRow(forms(row), width), RowStyle::Help});
    if (!view.joystick.empty())
        help.push_back({fittedRow(forms(kJoystickHelp), width), RowStyle::Help});

    std::vector<ScreenRow> screen(height);
    std::copy_n(top.begin(), std::min(top.size(), height), screen.begin());
    // The newest telegrams that fit between, newest last.
    const auto &log = view.log.entries();
    const std::size_t room =
        height > top.size() + help.size() ? height - top.size() - help.size() : 0;
    const std::size_t shown = std::min(room, log.size());
    for (std::size_t i = 0; i < shown; ++i)
        screen[top.size() + i] = {fittedRow(log[log.size() - shown + i], width), RowStyle::Normal};
    // The help at the bottom, over the top rows when the screen is too short.
    const std::size_t helpShown = std::min(help.size(), height);
    std::copy(help.end() - static_cast<std::ptrdiff_t>(helpShown), help.end(),
              screen.end() - static_cast<std::ptrdiff_t>(helpShown));
    return screen;
}

} // namespace ptztools
