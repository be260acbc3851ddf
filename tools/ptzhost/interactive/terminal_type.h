// Whether the terminal type in TERM is one this machine's terminfo knows.
#pragma once

#include <optional>
#include <string>

namespace ptztools {

// What is wrong ("TERM=bogus is not a terminal type this machine knows"),
// or nothing.
std::optional<std::string> terminalTypeProblem();

} // namespace ptztools
