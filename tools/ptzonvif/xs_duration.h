// xs:duration as ONVIF uses it for move timeouts ("PT5S", "PT0.5S",
// "PT1M30S"), in XML Schema's grammar: P, then days, then T and hours,
// minutes and seconds, each at most once and in that order, only the
// seconds with a fraction, at least one of them, and T only before a time
// part. Years and months have no fixed length and are refused, as are
// negative durations (no timeout lies in the past).
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace ptzonvif {

// The duration rounded to milliseconds and capped at a day; nullopt for
// text outside the grammar or a number of more than 12 characters.
std::optional<std::chrono::milliseconds> parseDuration(std::string_view text);

} // namespace ptzonvif
