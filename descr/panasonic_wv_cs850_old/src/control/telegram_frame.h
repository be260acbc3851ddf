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

// Writes positions 0 to 9 for the given group and address field.
constexpr void writeHeader(const AddressField &address, char group, char *buffer)
{
    buffer[0] = STX;
    buffer[1] = 'A';
    buffer[2] = 'D';
    buffer[3] = address.chars[0];
    buffer[4] = address.chars[1];
    buffer[5] = ';';
    buffer[6] = 'G';
    buffer[7] = 'C';
    buffer[8] = group;
    buffer[9] = ':';
}

// Writes positions 0 to 9 for the given group, with the instance's address.
void writeHeader(const DriverInstance &instance, char group, char *buffer);

// Each telegram kind's whole frame for one address: header and fixed body
// in place, the code characters written as stop ('4') and speed step 0.
// A telegram is a copy of its frame with position 16 (and, for pan/tilt,
// the speed digits at 22 and 23) filled in.
struct TelegramFrames {
    TelegramBuffer panTilt;      // group F, 202136, ':', 2022, digits, '0'
    ShortTelegramBuffer lens;    // zoom and focus: group 7, 202122
    ShortTelegramBuffer menuKey; // group 7, 002194
};

namespace detail {

inline constexpr char panTiltBody[] = "2021364:2022000\x03";
inline constexpr char lensBody[] = "2021224\x03";
inline constexpr char menuKeyBody[] = "0021944\x03";

template <std::size_t N, std::size_t M>
constexpr void writeFrame(const AddressField &address, char group, const char (&body)[M],
                          std::array<char, N> &frame)
{
    static_assert(headerLength + M - 1 == N, "a body fills its frame after the header");
    writeHeader(address, group, frame.data());
    for (std::size_t i = 0; i + 1 < M; ++i) {
        frame[headerLength + i] = body[i];
    }
}

} // namespace detail

// The three frames for one address; computed at compile time for the
// default address 1, so that even a default-made instance has its frames.
constexpr TelegramFrames framesFor(const AddressField &address)
{
    TelegramFrames frames{};
    detail::writeFrame(address, panTiltGroup, detail::panTiltBody, frames.panTilt);
    detail::writeFrame(address, commonGroup, detail::lensBody, frames.lens);
    detail::writeFrame(address, commonGroup, detail::menuKeyBody, frames.menuKey);
    return frames;
}

} // namespace pwc
