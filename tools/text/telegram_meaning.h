// A decoded item in words: the telegram's meaning, or why the bytes are none.
#pragma once

#include <string>

#include "telegram_decoder.h"

namespace ptztools {

// The meaning of a decoded telegram, or "malformed: REASON".
std::string meaningText(const DecodedItem &item);

} // namespace ptztools
