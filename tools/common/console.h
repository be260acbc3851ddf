// Whether the standard streams are a terminal. POSIX: console_posix.cpp.
#pragma once

namespace ptztools {

bool standardInputIsTerminal();
bool standardOutputIsTerminal();

} // namespace ptztools
