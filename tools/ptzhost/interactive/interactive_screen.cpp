#include "interactive_screen.h"

#include <curses.h>

#include <cstdio>
#include <vector>

#include "setup_error.h"
#include "terminal_type.h"

namespace ptztools {
namespace {

SCREEN *screen = nullptr; // ncurses keeps one terminal per process anyway

constexpr int kEscapeDelayMs = 25; // Escape alone versus the start of an arrow key
constexpr int kHeaderLines = 6;

// Each line fits a terminal of 80 columns.
constexpr const char *kHelp[] = {
    "arrows pan/tilt (same arrow again: stop)  space stop all  +/- speed  q quit",
    "PgUp/PgDn or z/x zoom in/out  f/n focus far/near  (again: stop)",
    "m menu  s menu S  Enter OK  Esc leave menu  N g preset N  c N Enter camera N",
};
constexpr const char *kJoystickHelp =
    "stick pan/tilt  LT/RT zoom  LB/RB focus  Start menu (D-pad, A OK)  Back camera";

// Puts text on one line, cut at the right edge.
void line(int row, const std::string &text, int attributes = A_NORMAL)
{
    if (row < 0 || row >= LINES)
        return;
    attron(attributes);
    mvaddnstr(row, 0, text.c_str(), COLS);
    attroff(attributes);
}

std::string entryText(const KeyController &keys)
{
    switch (keys.entry()) {
    case KeyController::Entry::Preset:
        return "preset " + keys.entryDigits() + "_   (g goes to it, Esc cancels)";
    case KeyController::Entry::Camera:
        return "camera " + keys.entryDigits() + "_   (Enter switches, Esc cancels)";
    case KeyController::Entry::None:
        break;
    }
    return "";
}

} // namespace

Terminal::Terminal()
{
    // The terminal's type is looked up first: ncurses would otherwise end
    // the process itself for a type it does not know.
    if (auto problem = terminalTypeProblem())
        throw SetupError("interactive mode: cannot drive this terminal: " + *problem);
    screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr)
        throw SetupError("interactive mode: cannot drive this terminal (TERM unknown?)");
    active_ = true;
    cbreak(); // Ctrl-C stays a signal
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(kEscapeDelayMs);
    curs_set(0);
}

void Terminal::restore()
{
    if (!active_)
        return;
    active_ = false;
    endwin();
    delscreen(screen);
    screen = nullptr;
}

std::optional<Key> Terminal::readKey(bool &anything)
{
    using Kind = Key::Kind;
    const int ch = getch();
    anything = ch != ERR;
    switch (ch) {
    case ERR:
        return decoder_.idle();
    case KEY_UP:
        return decoder_.take(Key{Kind::Up});
    case KEY_DOWN:
        return decoder_.take(Key{Kind::Down});
    case KEY_LEFT:
        return decoder_.take(Key{Kind::Left});
    case KEY_RIGHT:
        return decoder_.take(Key{Kind::Right});
    case KEY_PPAGE:
        return decoder_.take(Key{Kind::PageUp});
    case KEY_NPAGE:
        return decoder_.take(Key{Kind::PageDown});
    case KEY_ENTER:
        return decoder_.take(Key{Kind::Enter});
    case KEY_BACKSPACE:
        return decoder_.take(Key{Kind::Backspace});
    case KEY_MOUSE:
        decoder_.mouseReport(); // its bytes follow, to be swallowed
        return std::nullopt;
    default:
        // Raw bytes, escape sequences ncurses did not know among them.
        if (ch >= 0 && ch < 256)
            return decoder_.take(ch);
        return std::nullopt; // other keys, a change of the window's size
    }
}

void Terminal::draw(const ScreenView &view)
{
    const KeyController &keys = view.keys;
    erase();
    line(0,
         "ptzhost  " + view.model + "  camera " + view.camera + "  " + view.line +
             "  refresh every " + std::to_string(view.refresh.count()) + " ms",
         A_BOLD);
    line(1, "speed step " + std::to_string(keys.speedStep()) + " of " +
                std::to_string(keys.slowestStep()) + "-" + std::to_string(keys.fastestStep()) +
                " (host speed " + std::to_string(keys.speed()) + ")" +
                (keys.menuMode() ? "   MENU: arrows send NORTH/SOUTH/WEST/EAST, Esc leaves" : ""));
    line(2, "motion: " + motionText(keys.motion(), keys.speedStep()));
    line(3, entryText(keys));
    const int joystickRows = static_cast<int>(view.joystick.size());
    for (int i = 0; i < joystickRows; ++i)
        line(4 + i, view.joystick[static_cast<std::size_t>(i)]);
    const int headerLines = kHeaderLines + joystickRows;
    line(headerLines - 2, view.status);
    line(headerLines - 1, "last telegrams:", A_UNDERLINE);

    std::vector<const char *> help(std::begin(kHelp), std::end(kHelp));
    if (joystickRows > 0)
        help.push_back(kJoystickHelp);
    const int helpRows = static_cast<int>(help.size());
    const int rows = LINES - headerLines - helpRows;
    const auto &lines = view.log.lines();
    const int shown = std::max(0, std::min<int>(rows, static_cast<int>(lines.size())));
    for (int i = 0; i < shown; ++i)
        line(headerLines + i, lines[lines.size() - static_cast<std::size_t>(shown - i)]);
    for (int i = 0; i < helpRows; ++i)
        line(LINES - helpRows + i, help[static_cast<std::size_t>(i)], A_REVERSE);
    refresh();
}

} // namespace ptztools
