// Serial line settings as a driver declares them, e.g. "9600,8N1".
#pragma once

#include <string>
#include <string_view>

namespace ptztools {

struct LineSettings {
    int baud = 9600;
    int dataBits = 8;
    char parity = 'N'; // 'N', 'E' or 'O'
    int stopBits = 1;

    bool operator==(const LineSettings &) const = default;
};

// Reads "BAUD,DPS" (e.g. "9600,8N1"). Throws PortError for text that is not
// of that form or names settings this port layer cannot set.
LineSettings parseLineSettings(std::string_view text);

// "9600,8N1".
std::string formatLineSettings(const LineSettings &settings);

} // namespace ptztools
