// The baud rates the tools can set on a line, a serial device server's port
// included. Every part that names or checks a rate uses this table.
#pragma once

#include <array>

namespace ptztools {

inline constexpr std::array<int, 12> kBaudRates{1200,  2400,   4800,   9600,   19200,  38400,
                                                57600, 115200, 230400, 460800, 500000, 921600};

constexpr bool isSupportedBaud(int baud)
{
    for (int b : kBaudRates)
        if (b == baud)
            return true;
    return false;
}

} // namespace ptztools
