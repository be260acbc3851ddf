// Telegrams written out byte by byte, for the analysis tests.
#pragma once

#include <string>

namespace ptztools::testing {

inline std::string frame(const std::string &body) { return "\x02" + body + "\x03"; }

// Address "05" and so on; direction code and two speed digits.
inline std::string panTilt(const std::string &address, char direction, char pan, char tilt)
{
    return frame("AD" + address + ";GCF:202136" + direction + ":2022" + pan + tilt + "0");
}
inline std::string lens(const std::string &address, char code)
{
    return frame("AD" + address + ";GC7:202122" + code);
}
inline std::string menuKey(const std::string &address, char code)
{
    return frame("AD" + address + ";GC7:002194" + code);
}

} // namespace ptztools::testing
