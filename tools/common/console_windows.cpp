#include <io.h>
#include <windows.h>

#include <cstdio>

#include "console.h"

namespace ptztools {

bool standardInputIsTerminal() { return ::_isatty(::_fileno(stdin)) != 0; }
bool standardOutputIsTerminal() { return ::_isatty(::_fileno(stdout)) != 0; }

bool standardOutputTakesCursorMoves()
{
    if (!standardOutputIsTerminal())
        return false;
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out == INVALID_HANDLE_VALUE || out == nullptr || ::GetConsoleMode(out, &mode) == 0)
        return false; // a character device that is no console (NUL)
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0)
        return true;
    // Refused by a console older than Windows 10's: the sequences would be
    // printed as they are.
    return ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

} // namespace ptztools
