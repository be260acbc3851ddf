// The interactive screen in a Windows console, drawn with the console API on
// a screen buffer of its own, so that the window shows again what it showed
// before once restore() gives it back. (VT sequences would serve Windows 10
// and later only, and Wine's console puts them out of place.)
#include "interactive_screen.h"
#include "setup_error.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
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

constexpr WORD kNormal = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD kBold = kNormal | FOREGROUND_INTENSITY;
constexpr WORD kUnderline = kNormal | COMMON_LVB_UNDERSCORE;
constexpr WORD kReverse = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;

// The screen buffer the mode draws on, made for it, and the window's own,
// given back on restore(): one screen a process, as the console has one
// window.
HANDLE drawing = INVALID_HANDLE_VALUE;
HANDLE previous = INVALID_HANDLE_VALUE;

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

std::wstring widened(const std::string &text)
{
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// The screen's rows, each cut at the window's width and padded to it; a
// control character from a telegram's text never reaches the console.
class Frame {
public:
    Frame(int rows, int columns)
        : rows_(rows), columns_(columns), lines_(static_cast<std::size_t>(rows), {"", kNormal})
    {
    }
    void line(int row, const std::string &text, WORD attributes = kNormal)
    {
        if (row < 0 || row >= rows_)
            return;
        std::string shown = text.substr(0, static_cast<std::size_t>(columns_));
        for (char &c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?';
        lines_[static_cast<std::size_t>(row)] = {shown, attributes};
    }
    // Each row written in its place: nothing scrolls, no cursor moves.
    void show(HANDLE screen) const
    {
        for (int row = 0; row < rows_; ++row) {
            const auto &[text, attributes] = lines_[static_cast<std::size_t>(row)];
            std::wstring wide = widened(text);
            wide.resize(static_cast<std::size_t>(columns_), L' ');
            const COORD at{0, static_cast<SHORT>(row)};
            DWORD done = 0;
            ::WriteConsoleOutputCharacterW(screen, wide.data(), static_cast<DWORD>(wide.size()), at,
                                           &done);
            ::FillConsoleOutputAttribute(screen, attributes, static_cast<DWORD>(columns_), at,
                                         &done);
        }
    }
    int rows() const { return rows_; }

private:
    int rows_, columns_;
    std::vector<std::pair<std::string, WORD>> lines_;
};

} // namespace

Terminal::Terminal()
{
    previous = ::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(previous, &info))
        throw SetupError("interactive mode: standard output is not a console window");
    drawing = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (drawing == INVALID_HANDLE_VALUE || !::SetConsoleActiveScreenBuffer(drawing))
        throw SetupError("interactive mode: cannot open a screen in this console");
    // As large as the window, so that nothing scrolls.
    const COORD window{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                       static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
    ::SetConsoleScreenBufferSize(drawing, window);
    CONSOLE_CURSOR_INFO cursor{1, FALSE};
    ::SetConsoleCursorInfo(drawing, &cursor);
    active_ = true;
}

void Terminal::restore()
{
    if (!active_)
        return;
    active_ = false;
    ::SetConsoleActiveScreenBuffer(previous);
    ::CloseHandle(drawing);
    drawing = INVALID_HANDLE_VALUE;
}

void Terminal::draw(const ScreenView &view)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    int rows = 25, columns = 80;
    if (::GetConsoleScreenBufferInfo(drawing, &info)) {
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
        1, "speed step " + std::to_string(keys.speedStep()) + " of " +
               std::to_string(keys.slowestStep()) + "-" + std::to_string(keys.fastestStep()) +
               " (host speed " + std::to_string(keys.speed()) + ")" +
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
    frame.show(drawing);
}

} // namespace ptztools
