// The frame shared by every camera telegram: STX, "AD", the two-character
// bus address, ";GC", the group character, ":", the body and ETX.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct DriverInstance;

namespace pwc {

inline constexpr char STX = '\x02';
inline constexpr char ETX = '\x03';

// Group characters at position 8.
inline constexpr char panTiltGroup = 'F';
inline constexpr char commonGroup = '7'; // zoom, focus and menu keys

inline constexpr std::size_t headerLength = 10;
inline constexpr std::size_t shortTelegramLength = 18; // zoom, focus, menu key
inline constexpr std::size_t panTiltTelegramLength = 26;

// Position of the code character (direction, zoom, focus or menu key).
inline constexpr std::size_t codePosition = 16;

// One telegram under construction; 26 bytes hold any kind.
using TelegramBuffer = std::array<char, panTiltTelegramLength>;
// One zoom, focus or menu-key telegram.
using ShortTelegramBuffer = std::array<char, shortTelegramLength>;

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

// Writes positions 0 to 9 for the given group, with the instance's address.
void writeHeader(const DriverInstance &instance, char group, char *buffer);

// Writes the instance's three frames from its address characters: the
// pan/tilt frame (group F, body 202136, ":2022", the speed digits' places
// and '0'), the zoom and focus frame (body 202122) and the menu-key frame
// (body 002194), each ending in ETX. Only the code characters are left to
// fill: position 16, and 22 and 23 of the pan/tilt frame (left as '0').
void prepareFrames(DriverInstance &instance);

} // namespace pwc
