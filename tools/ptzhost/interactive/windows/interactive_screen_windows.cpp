// The interactive screen in a Windows console, drawn with the console API on
// a screen buffer of its own, so that the window shows again what it showed
// before once restore() gives it back. (VT sequences would serve Windows 10
// and later only, and Wine's console puts them out of place.)
#include "interactive_screen.h"
#include "setup_error.h"
#include "wide_text.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ptztools {
namespace {

constexpr WORD kNormal = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD kBold = kNormal | FOREGROUND_INTENSITY;
constexpr WORD kUnderline = kNormal | COMMON_LVB_UNDERSCORE;
constexpr WORD kReverse = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;

// The screen buffer the mode draws on, made for it, and the window's own,
// given back on restore(): one screen a process, as the console has one
// window.
HANDLE drawing = INVALID_HANDLE_VALUE;
HANDLE previous = INVALID_HANDLE_VALUE;

WORD attributesOf(RowStyle style)
{
    switch (style) {
    case RowStyle::Heading:
        return kBold;
    case RowStyle::Underlined:
        return kUnderline;
    case RowStyle::Help:
        return kReverse;
    case RowStyle::Normal:
        break;
    }
    return kNormal;
}

// Each row written in its place, padded to the width: nothing scrolls, no
// cursor moves.
void paint(HANDLE screen, const std::vector<ScreenRow> &rows, int columns)
{
    for (std::size_t row = 0; row < rows.size(); ++row) {
        std::wstring wide = widened(rows[row].text);
        wide.resize(static_cast<std::size_t>(columns), L' ');
        const COORD at{0, static_cast<SHORT>(row)};
        DWORD done = 0;
        ::WriteConsoleOutputCharacterW(screen, wide.data(), static_cast<DWORD>(wide.size()), at,
                                       &done);
        ::FillConsoleOutputAttribute(screen, attributesOf(rows[row].style),
                                     static_cast<DWORD>(columns), at, &done);
    }
}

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

void Terminal::resized() {}

void Terminal::draw(const ScreenView &view)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    int rows = 25, columns = 80;
    if (::GetConsoleScreenBufferInfo(drawing, &info)) {
        rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        columns = info.srWindow.Right - info.srWindow.Left + 1;
        // A window resized (a buffer-size event woke the loop): the buffer
        // follows it, so that nothing scrolls and the rows fill the window.
        // The window to the buffer's corner first: a buffer is never made
        // smaller than where its window stands.
        if (info.dwSize.X != columns || info.dwSize.Y != rows) {
            const SMALL_RECT corner{0, 0, static_cast<SHORT>(columns - 1),
                                    static_cast<SHORT>(rows - 1)};
            ::SetConsoleWindowInfo(drawing, TRUE, &corner);
            ::SetConsoleScreenBufferSize(
                drawing, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
        }
    }
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    paint(drawing, screenRows(view, rows, columns), columns);
}

} // namespace ptztools
