// How both tools show a telegram: in words for people, as JSON fields for
// scripts.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "telegram_decoder.h"

namespace ptztools {

// The meaning of a decoded telegram, or "malformed: REASON".
std::string meaningText(const DecodedItem &item);

// length, hex, text (the printable form) and, for a telegram, kind, address
// and meaning; for malformed bytes, malformed: REASON.
nlohmann::json telegramFields(const DecodedItem &item);

// One JSON object on one line, flushed so a reader sees it at once.
void writeJsonLine(std::ostream &out, const nlohmann::json &object);

} // namespace ptztools
