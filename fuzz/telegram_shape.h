// What a telegram on the camera's line may look like, by the camera
// protocol's layouts: the common frame, the address field, the fixed
// characters and the codes of the four telegram kinds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/camera_protocol.h"

namespace pwc::fuzz {

namespace protocol = pwc::protocol;

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The address field: two digits, or a minus sign and a digit.
inline bool addressFieldIsPossible(char first, char second)
{
    return (isDigit(first) || first == '-') && isDigit(second);
}

// The telegram of the kind with these fields.
inline std::string encoded(protocol::Kind kind, std::string_view address, char code,
                           char panDigit = protocol::speedDigits[0],
                           char tiltDigit = protocol::speedDigits[0])
{
    char bytes[protocol::panTiltLength];
    const protocol::Fields fields{{address.at(0), address.at(1)}, code, panDigit, tiltDigit};
    return {bytes, protocol::encode(kind, fields, bytes)};
}

inline std::string zoomTelegram(std::string_view address, char code)
{
    return encoded(protocol::Kind::lens, address, code);
}

inline std::string focusTelegram(std::string_view address, char code)
{
    return encoded(protocol::Kind::lens, address, code);
}

inline std::string menuKeyTelegram(std::string_view address, char code)
{
    return encoded(protocol::Kind::menuKey, address, code);
}

inline std::string panTiltTelegram(std::string_view address, char direction, char panDigit,
                                   char tiltDigit)
{
    return encoded(protocol::Kind::panTilt, address, direction, panDigit, tiltDigit);
}

// True when the bytes are a complete telegram of one of the kinds for the
// given address: its length, and at every position its layout's fixed
// character, the address, a code of its kind or a speed digit.
inline bool isWellFormed(std::string_view t, std::string_view address)
{
    for (const protocol::Layout &layout : protocol::layouts) {
        if (t.size() != protocol::lengthOf(layout.kind)) {
            continue;
        }
        bool fits = true;
        for (std::size_t at = 0; at < t.size() && fits; ++at) {
            switch (const char want = protocol::layoutAt(layout.kind, at)) {
            case protocol::addressField:
                fits = t[at] == address.at(at - protocol::addressPosition);
                break;
            case protocol::codeField:
                fits = protocol::isCode(layout.kind, t[at]);
                break;
            case protocol::panDigitField:
            case protocol::tiltDigitField:
                fits = protocol::stepOfDigit(t[at]) >= 0;
                break;
            default:
                fits = t[at] == want;
                break;
            }
        }
        if (fits) {
            return true;
        }
    }
    return false;
}

} // namespace pwc::fuzz
