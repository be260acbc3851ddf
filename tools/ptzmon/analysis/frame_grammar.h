// The camera's telegrams as a byte automaton, built at compile time: one
// state per position of a telegram being read, one table row of 256 next
// states per state. The fast scanner reads a byte with one table look-up.
//
// The three frames: a 26-byte pan/tilt telegram (group 'F') and the 18-byte
// lens (zoom and focus, body 202122) and menu-key (body 002194) telegrams of
// group '7'. They share positions 0 to 7; position 8 parts pan/tilt from the
// rest and position 10 parts lens from menu key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "telegram.h"

namespace ptztools::grammar {

enum class Frame : std::uint8_t { PanTilt, Lens, Menu };
inline constexpr std::size_t kFrames = 3;
inline constexpr std::size_t kMaxLength = 26;
inline constexpr std::size_t kCodePosition = 16;
inline constexpr std::size_t kPanDigit = 22, kTiltDigit = 23;
inline constexpr std::size_t kAddressPosition = 3;

struct DirectionCode {
    char code;
    signed char pan, tilt;
};
// Direction code at position 16 of a pan/tilt telegram: signs of pan, tilt.
inline constexpr std::array<DirectionCode, 9> kDirections{{
    {'4', 0, 0},
    {'8', -1, 0},
    {'9', -1, 1},
    {'A', 0, 1},
    {'B', 1, 1},
    {'C', 1, 0},
    {'D', 1, -1},
    {'E', 0, -1},
    {'F', -1, -1},
}};

struct LensCode {
    char code;
    TelegramKind kind;
};
inline constexpr std::array<LensCode, 5> kLensCodes{{
    {'4', TelegramKind::ZoomFocusStop},
    {'8', TelegramKind::Zoom},
    {'C', TelegramKind::Zoom},
    {'E', TelegramKind::Focus},
    {'A', TelegramKind::Focus},
}};

inline constexpr std::string_view kMenuCodes = "01CA2453";
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// One position of a frame: the bytes it accepts.
class ByteSet {
public:
    constexpr ByteSet() = default;
    constexpr ByteSet(char c) { add(c); } // NOLINT: a single byte reads best as itself
    constexpr explicit ByteSet(std::string_view any)
    {
        for (char c : any)
            add(c);
    }
    constexpr void add(char c)
    {
        auto u = static_cast<unsigned char>(c);
        bits_[u / 64] |= std::uint64_t{1} << (u % 64);
    }
    constexpr bool has(unsigned char u) const { return (bits_[u / 64] >> (u % 64) & 1) != 0; }

private:
    std::array<std::uint64_t, 4> bits_{};
};

struct FramePattern {
    Frame frame;
    std::size_t length;
    std::array<ByteSet, kMaxLength> at;
};

constexpr ByteSet directionSet()
{
    ByteSet s;
    for (auto d : kDirections)
        s.add(d.code);
    return s;
}

constexpr ByteSet lensSet()
{
    ByteSet s;
    for (auto l : kLensCodes)
        s.add(l.code);
    return s;
}

// STX A D <address> ; G C <group> : <body> ... ETX
constexpr FramePattern makePattern(Frame frame, char group, std::string_view body, ByteSet code)
{
    FramePattern p{frame, frame == Frame::PanTilt ? 26u : 18u, {}};
    const ByteSet header[10] = {
        kStx, 'A', 'D', ByteSet("-0123456789"), ByteSet("0123456789"), ';', 'G', 'C', group, ':'};
    for (std::size_t i = 0; i < 10; ++i)
        p.at[i] = header[i];
    for (std::size_t i = 0; i < body.size(); ++i)
        p.at[10 + i] = body[i];
    p.at[kCodePosition] = code;
    if (frame == Frame::PanTilt) {
        constexpr std::string_view tail = ":2022";
        for (std::size_t i = 0; i < tail.size(); ++i)
            p.at[17 + i] = tail[i];
        p.at[kPanDigit] = ByteSet(kHexDigits);
        p.at[kTiltDigit] = ByteSet(kHexDigits);
        p.at[24] = '0';
    }
    p.at[p.length - 1] = kEtx;
    return p;
}

inline constexpr std::array<FramePattern, kFrames> kPatterns{
    makePattern(Frame::PanTilt, 'F', "202136", directionSet()),
    makePattern(Frame::Lens, '7', "202122", lensSet()),
    makePattern(Frame::Menu, '7', "002194", ByteSet(kMenuCodes)),
};

// The automaton. State 0 is "outside a telegram". A state inside a telegram
// stands for the patterns still possible and the position of the next byte.
// A transition gives a state, kFault (the byte breaks the telegram) or
// kDone + the frame completed.
inline constexpr std::uint8_t kOutside = 0;
inline constexpr std::uint8_t kFault = 0xFF;
inline constexpr std::uint8_t kDone = 0xF0; // kDone + frame index
inline constexpr std::size_t kMaxStates = 64;

struct Automaton {
    std::array<std::array<std::uint8_t, 256>, kMaxStates> next{};
    std::array<std::uint8_t, kMaxStates> position{}; // position of the next byte
    std::array<std::uint8_t, kMaxStates> alive{};    // bit per pattern still possible
    std::size_t states = 0;
};

constexpr Automaton buildAutomaton()
{
    Automaton a;
    // State 0: outside. Only STX starts a frame (state 1: every pattern
    // alive, position 1 next).
    a.states = 2;
    a.position[0] = 0;
    a.alive[0] = 0;
    a.position[1] = 1;
    a.alive[1] = (1u << kFrames) - 1;
    for (auto &n : a.next[0])
        n = kOutside;
    a.next[0][static_cast<unsigned char>(kStx)] = 1;
    for (std::size_t s = 1; s < a.states; ++s) {
        const std::size_t pos = a.position[s];
        for (unsigned c = 0; c < 256; ++c) {
            std::uint8_t alive = 0;
            std::uint8_t done = kFault;
            for (std::size_t f = 0; f < kFrames; ++f) {
                if ((a.alive[s] >> f & 1) == 0 || !kPatterns[f].at[pos].has(c))
                    continue;
                if (pos + 1 == kPatterns[f].length)
                    done = static_cast<std::uint8_t>(kDone + f);
                else
                    alive |= static_cast<std::uint8_t>(1u << f);
            }
            if (done != kFault) {
                a.next[s][c] = done;
                continue;
            }
            if (alive == 0) {
                a.next[s][c] = kFault;
                continue;
            }
            std::size_t found = a.states;
            for (std::size_t t = 1; t < a.states; ++t)
                if (a.position[t] == pos + 1 && a.alive[t] == alive)
                    found = t;
            if (found == a.states) {
                a.position[found] = static_cast<std::uint8_t>(pos + 1);
                a.alive[found] = alive;
                ++a.states;
            }
            a.next[s][c] = static_cast<std::uint8_t>(found);
        }
    }
    return a;
}

inline constexpr Automaton kAutomaton = buildAutomaton();
static_assert(kAutomaton.states < kMaxStates && kAutomaton.states < kDone,
              "the automaton's states fit its table and below the done codes");

} // namespace ptztools::grammar
