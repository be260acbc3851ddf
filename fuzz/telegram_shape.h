// What a telegram on the camera's line may look like, written out
// independently of the driver: the common frame, the address field and the
// fixed characters of the four telegram kinds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pwc::fuzz {

inline constexpr char STX = '\x02';
inline constexpr char ETX = '\x03';

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The address field: two digits, or a minus sign and a digit.
inline bool addressFieldIsPossible(char first, char second)
{
    return (isDigit(first) || first == '-') && isDigit(second);
}

// Positions 0 to 9 of every telegram.
inline std::string header(std::string_view address, char group)
{
    std::string h = {STX, 'A', 'D'};
    h += address;
    h += ";GC";
    h += group;
    h += ':';
    return h;
}

inline std::string shortTelegram(std::string_view address, std::string_view body, char code)
{
    return header(address, '7') + std::string(body) + code + ETX;
}

inline std::string zoomTelegram(std::string_view address, char code)
{
    return shortTelegram(address, "202122", code);
}

inline std::string focusTelegram(std::string_view address, char code)
{
    return shortTelegram(address, "202122", code);
}

inline std::string menuKeyTelegram(std::string_view address, char code)
{
    return shortTelegram(address, "002194", code);
}

inline std::string panTiltTelegram(std::string_view address, char direction, char panDigit,
                                   char tiltDigit)
{
    return header(address, 'F') + "202136" + direction + ":2022" + panDigit + tiltDigit + '0' + ETX;
}

inline bool isOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// True when the bytes are a complete telegram of one of the four kinds for
// the given address: its length, its frame, no NUL, and the fixed
// characters of its kind.
inline bool isWellFormed(std::string_view t, std::string_view address)
{
    if (t.size() != 18 && t.size() != 26) {
        return false;
    }
    if (t.find('\0') != std::string_view::npos || t.front() != STX || t.back() != ETX) {
        return false;
    }
    const bool panTilt = t.size() == 26;
    if (t.substr(0, 10) != header(address, panTilt ? 'F' : '7')) {
        return false;
    }
    const std::string_view body = t.substr(10, 6);
    const char code = t[16];
    if (panTilt) {
        constexpr std::string_view hex = "0123456789ABCDEF";
        return body == "202136" && isOneOf(code, "489ABCDEF") && t.substr(17, 5) == ":2022" &&
               isOneOf(t[22], hex) && isOneOf(t[23], hex) && t[24] == '0';
    }
    if (body == "202122") {
        return isOneOf(code, "48C") || isOneOf(code, "4AE"); // zoom or focus
    }
    return body == "002194" && isOneOf(code, "01CA2453");
}

} // namespace pwc::fuzz
