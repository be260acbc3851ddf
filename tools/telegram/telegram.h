// A camera telegram as read back from the line: the frame taken apart into
// address, kind and code, with its meaning in words.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "protocol/camera_protocol.h"

namespace ptztools {

inline constexpr char kStx = pwc::protocol::stx;
inline constexpr char kEtx = pwc::protocol::etx;

// At 9600 baud a 26-byte telegram takes 27 ms; a gap this long inside one
// means it was cut off.
inline constexpr std::chrono::milliseconds kQuietLine{250};

enum class TelegramKind { PanTilt, Zoom, Focus, ZoomFocusStop, MenuKey };

// "pan/tilt", "zoom", "focus", "zoom/focus stop", "menu key".
std::string_view kindName(TelegramKind kind);

// Pan: -1 left, +1 right. Tilt: -1 down, +1 up. 0 is stop. Steps 0 to 15.
struct PanTiltMotion {
    int panDirection = 0;
    int tiltDirection = 0;
    int panStep = 0;
    int tiltStep = 0;
};

struct Telegram {
    std::string bytes;   // the whole frame, STX to ETX
    std::string address; // the two characters of the address field
    TelegramKind kind = TelegramKind::MenuKey;
    char code = 0;        // the code character at position 16
    PanTiltMotion motion; // pan/tilt telegrams only
    std::string meaning;  // "pan right step 6, tilt stop", "menu key OK", ...
};

// Bytes that are no telegram: a frame broken off, a wrong fixed character,
// or bytes found between telegrams.
struct Malformed {
    std::string bytes;
    std::string reason;
};

} // namespace ptztools
