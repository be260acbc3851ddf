// Whole-number command-line values with a message that says what is wanted:
// "--refresh-ms: wants a whole number of milliseconds from 1 to 3600000,
// got "abc"". For CLI11's check().
#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <string>

namespace ptztools {

inline CLI::Validator wholeNumber(long first, long last, const std::string &unit)
{
    return CLI::Validator(
        [first, last, unit](std::string &text) -> std::string {
            long value = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (!text.empty() && ec == std::errc() && end == text.data() + text.size() &&
                value >= first && value <= last)
                return {};
            return "wants a whole number of " + unit + " from " + std::to_string(first) + " to " +
                   std::to_string(last) + ", got \"" + text + "\"";
        },
        unit == "milliseconds" ? "MS" : "N");
}

} // namespace ptztools
