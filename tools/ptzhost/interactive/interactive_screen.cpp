#include "interactive_screen.h"

#include <curses.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "setup_error.h"
#include "terminal_type.h"

namespace ptztools {
namespace {

SCREEN *screen = nullptr; // ncurses keeps one terminal per process anyway

constexpr int kEscapeDelayMs = 25; // Escape alone versus the start of an arrow key

int attributesOf(RowStyle style)
{
    switch (style) {
    case RowStyle::Heading:
        return A_BOLD;
    case RowStyle::Underlined:
        return A_UNDERLINE;
    case RowStyle::Help:
        return A_REVERSE;
    case RowStyle::Normal:
        break;
    }
    return A_NORMAL;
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

void Terminal::resized()
{
    if (!active_)
        return;
    // The size from the terminal itself: ncurses learns of it only by its
    // own signal handler, which the loop's signal set replaces.
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    clearok(curscr, TRUE); // the terminal may have moved what it showed
}

void Terminal::draw(const ScreenView &view)
{
    erase();
    const std::vector<ScreenRow> rows = screenRows(view, LINES, COLS);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int attributes = attributesOf(rows[i].style);
        attron(attributes);
        mvaddstr(static_cast<int>(i), 0, rows[i].text.c_str());
        attroff(attributes);
    }
    refresh();
}

} // namespace ptztools
