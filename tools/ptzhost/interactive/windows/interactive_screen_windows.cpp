// The interactive screen in a Windows console, drawn with VT sequences
// (consoles since Windows 10 understand them) on the console's alternate
// screen, which is left on restore() as the window was.
#include "interactive_screen.h"
#include "setup_error.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ptztools {
namespace {

constexpr int kHeaderLines = 6;

// Each line fits a console of 80 columns.
constexpr const char *kHelp[] = {
    "arrows pan/tilt (hold: move, let go: stop)  space stop all  +/- speed  q quit",
    "PgUp/PgDn or z/x zoom in/out  f/n focus far/near  (hold: move, let go: stop)",
    "m menu  s menu S  Enter OK  Esc leave menu  N g preset N  c N Enter camera N",
};
constexpr const char *kJoystickHelp =
    "stick pan/tilt  LT/RT zoom  LB/RB focus  Start menu (D-pad, A OK)  Back camera";

constexpr const char *kBold = "\x1b[1m";
constexpr const char *kUnderline = "\x1b[4m";
constexpr const char *kReverse = "\x1b[7m";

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

// The screen's rows, each cut at the window's width; a control character
// from a telegram's text never reaches the console as one.
class Frame {
public:
    Frame(int rows, int columns) : rows_(rows), columns_(columns), lines_(rows) {}
    void line(int row, const std::string &text, const char *attributes = "")
    {
        if (row < 0 || row >= rows_)
            return;
        std::string shown = text.substr(0, static_cast<std::size_t>(columns_));
        for (char &c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?';
        lines_[static_cast<std::size_t>(row)] =
            std::string(attributes) + shown + (*attributes != '\0' ? "\x1b[0m" : "");
    }
    // Each row put in its place, so that nothing scrolls.
    std::string sequence() const
    {
        std::string out;
        for (std::size_t i = 0; i < lines_.size(); ++i)
            out += "\x1b[" + std::to_string(i + 1) + ";1H" + lines_[i] + "\x1b[K";
        return out;
    }
    int rows() const { return rows_; }

private:
    int rows_, columns_;
    std::vector<std::string> lines_;
};

void writeOut(const std::string &bytes)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                &written, nullptr);
}

} // namespace

Terminal::Terminal()
{
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(out, &mode))
        throw SetupError("interactive mode: standard output is not a console window");
    if (!::SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                   DISABLE_NEWLINE_AUTO_RETURN))
        throw SetupError("interactive mode: this console cannot draw the screen (it needs the "
                         "VT sequences of Windows 10 and later)");
    ::SetConsoleOutputCP(CP_UTF8);
    active_ = true;
    writeOut("\x1b[?1049h\x1b[?25l\x1b[2J"); // alternate screen, no cursor, cleared
}

void Terminal::restore()
{
    if (!active_)
        return;
    active_ = false;
    writeOut("\x1b[0m\x1b[?25h\x1b[?1049l");
}

void Terminal::draw(const ScreenView &view)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    int rows = 25, columns = 80;
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        columns = info.srWindow.Right - info.srWindow.Left + 1;
    }
    Frame frame(std::max(rows, 1), std::max(columns, 1));
    const KeyController &keys = view.keys;
    frame.line(0,
               "ptzhost  " + view.model + "  camera " + view.camera + "  " + view.line +
                   "  refresh every " + std::to_string(view.refresh.count()) + " ms",
               kBold);
    frame.line(
        1, "speed step " + std::to_string(keys.speedStep()) + " of 0-15 (host speed " +
               std::to_string(keys.speed()) + ")" +
               (keys.menuMode() ? "   MENU: arrows send NORTH/SOUTH/WEST/EAST, Esc leaves" : ""));
    frame.line(2, "motion: " + motionText(keys.motion(), keys.speedStep()));
    frame.line(3, entryText(keys));
    const int joystickRows = static_cast<int>(view.joystick.size());
    for (int i = 0; i < joystickRows; ++i)
        frame.line(4 + i, view.joystick[static_cast<std::size_t>(i)]);
    const int headerLines = kHeaderLines + joystickRows;
    frame.line(headerLines - 2, view.status);
    frame.line(headerLines - 1, "last telegrams:", kUnderline);

    std::vector<const char *> help(std::begin(kHelp), std::end(kHelp));
    if (joystickRows > 0)
        help.push_back(kJoystickHelp);
    const int helpRows = static_cast<int>(help.size());
    const int logRows = frame.rows() - headerLines - helpRows;
    const auto &lines = view.log.lines();
    const int shown = std::max(0, std::min<int>(logRows, static_cast<int>(lines.size())));
    for (int i = 0; i < shown; ++i)
        frame.line(headerLines + i, lines[lines.size() - static_cast<std::size_t>(shown - i)]);
    for (int i = 0; i < helpRows; ++i)
        frame.line(frame.rows() - helpRows + i, help[static_cast<std::size_t>(i)], kReverse);
    writeOut(frame.sequence());
}

} // namespace ptztools
