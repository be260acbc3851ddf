// The frame shared by every camera telegram: STX, "AD", the two-character
// bus address, ";GC", the group character, ":", the body and ETX, as the
// camera protocol's layouts give it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/camera_protocol.h"

struct DriverInstance;

namespace pwc {

using protocol::codePosition;
using protocol::commonGroup;
using protocol::panTiltGroup;

// One pan/tilt telegram; 26 bytes hold any kind.
using TelegramBuffer = std::array<char, protocol::panTiltLength>;
// One zoom, focus or menu-key telegram.
using ShortTelegramBuffer = std::array<char, protocol::shortLength>;

struct AddressField {
    char chars[2];
};

// The first two characters of the address written as "%.2d" writes it:
// 1 gives "01", 123 gives "12", -5 (written -05) gives "-0".
constexpr AddressField addressField(int32_t address)
{
    if (address < 0) {
        // Work on the magnitude in 64 bits: -2147483648 has no 32-bit negation.
        int64_t magnitude = -static_cast<int64_t>(address);
        if (magnitude < 10) {
            return {{'-', '0'}};
        }
        while (magnitude >= 10) {
            magnitude /= 10;
        }
        return {{'-', static_cast<char>('0' + magnitude)}};
    }
    int32_t leading = address;
    while (leading >= 100) {
        leading /= 10;
    }
    return {{static_cast<char>('0' + leading / 10), static_cast<char>('0' + leading % 10)}};
}

// Writes positions 0 to 9 for the given group character, with the
// instance's address.
void writeHeader(const DriverInstance &instance, char group, char *buffer);

// Each telegram kind's whole frame for the instance's address: header and
// fixed body in place, the code character written as stop and the speed
// digits as step 0. A telegram is a copy of its frame with the code (and,
// for pan/tilt, the speed digits) filled in.
struct TelegramFrames {
    TelegramBuffer panTilt;
    ShortTelegramBuffer lens; // zoom and focus
    ShortTelegramBuffer menuKey;
};

// The three frames for the instance's address, written with writeHeader.
TelegramFrames framesFor(const DriverInstance &instance);

} // namespace pwc
