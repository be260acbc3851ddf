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

// Builds one 18-byte telegram of the common group: header, the six body
// characters at positions 10 to 15, the code at 16 and ETX; then sends it.
void sendShortTelegram(const DriverInstance &instance, const char (&body)[7], char code);

} // namespace pwc
