// Reads a parameter value as a base-10 integer, the way strtol does, but
// clamped to the 32-bit range on every platform (long is 32 bits on Windows
// and 64 bits on Linux, so strtol itself would differ between the two).
#pragma once

#include <cstdint>

namespace pwc {

// Skips leading white space, takes an optional sign and the decimal digits
// that follow; no digits give 0, values beyond the 32-bit range give the
// nearest limit.
constexpr int32_t readInteger(const char *text)
{
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (isSpace(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // Magnitude saturates just past the limit so that long digit runs cannot
    // overflow it.
    constexpr int64_t saturation = int64_t{INT32_MAX} + 2;
    int64_t magnitude = 0;
    while (*text >= '0' && *text <= '9') {
        if (magnitude < saturation) {
            magnitude = magnitude * 10 + (*text - '0');
        }
        ++text;
    }
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX) {
        return INT32_MAX;
    }
    if (result < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(result);
}

} // namespace pwc
