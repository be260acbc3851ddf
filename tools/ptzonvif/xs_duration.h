// xs:duration as ONVIF uses it for move timeouts ("PT5S", "PT0.5S",
// "PT1M30S"). Years and months have no fixed length and are refused.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace ptzonvif {

std::optional<std::chrono::milliseconds> parseDuration(std::string_view text);

} // namespace ptzonvif
