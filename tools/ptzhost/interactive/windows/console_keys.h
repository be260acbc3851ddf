// A key of the Windows console's input events (a virtual-key code and the
// character it typed) as the key controller names it.
#pragma once

#include <optional>

#include "interactive_keys.h"

namespace ptztools {

// Keys of no use here (Shift alone, F1, ...) give std::nullopt.
std::optional<Key> consoleKey(unsigned short virtualKey, wchar_t character);

} // namespace ptztools
