// Whether the standard streams are a terminal. POSIX: console_posix.cpp.
#pragma once

namespace ptztools {

bool standardInputIsTerminal();
bool standardOutputIsTerminal();
// Makes the terminal on standard output take ECMA-48 cursor moves and
// erases (ptzmon's table redrawn in place), and says whether it does: a
// POSIX terminal does; a Windows console once virtual terminal processing
// is on (Windows 10 and later), not an older one, nor a file or a pipe.
bool standardOutputTakesCursorMoves();

} // namespace ptztools
