// How both tools show a telegram as JSON fields for scripts (and, through
// telegram_meaning.h, in words for people).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "json_line.h"
#include "telegram_decoder.h"
#include "telegram_meaning.h"

namespace ptztools {

// length, hex, text (the printable form) and, for a telegram, kind, address
// and meaning; for malformed bytes, malformed: REASON.
nlohmann::json telegramFields(const DecodedItem &item);
// The same fields added to a line being written.
void addTelegramFields(JsonLine &line, const DecodedItem &item);

} // namespace ptztools
