// The camera's telegrams as a byte automaton, built at compile time from the
// camera protocol's table (protocol/camera_protocol.h): one state per
// position of a telegram being read, one table row of 256 next states per
// state. The fast scanner reads a byte with one table look-up.
//
// The three frames, a 26-byte pan/tilt telegram and the 18-byte lens (zoom
// and focus) and menu-key telegrams, share positions 0 to 7; the group
// character parts pan/tilt from the rest, the first body character lens
// from menu key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/camera_protocol.h"
#include "telegram.h"

namespace ptztools::grammar {

namespace protocol = pwc::protocol;

using Frame = protocol::Kind;
inline constexpr std::size_t kFrames = protocol::layouts.size();
inline constexpr std::size_t kMaxLength = protocol::panTiltLength;
inline constexpr std::size_t kCodePosition = protocol::codePosition;
inline constexpr std::size_t kPanDigit = protocol::panDigitPosition;
inline constexpr std::size_t kTiltDigit = protocol::tiltDigitPosition;

// One position of a frame: the bytes it accepts.
class ByteSet {
public:
    constexpr void add(char c)
    {
        auto u = static_cast<unsigned char>(c);
        bits_[u / 64] |= std::uint64_t{1} << (u % 64);
    }
    constexpr void add(std::string_view any)
    {
        for (char c : any)
            add(c);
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

// The address field: two characters of a signed decimal number of at least
// two digits, the first a digit or the minus sign.
inline constexpr std::string_view kDigits = "0123456789";

constexpr FramePattern makePattern(Frame frame)
{
    FramePattern p{frame, protocol::lengthOf(frame), {}};
    for (std::size_t at = 0; at < p.length; ++at) {
        const char c = protocol::layoutAt(frame, at);
        switch (c) {
        case protocol::addressField:
            p.at[at].add(kDigits);
            if (at == protocol::addressPosition)
                p.at[at].add('-');
            break;
        case protocol::codeField:
            for (unsigned u = 0; u < 256; ++u)
                if (protocol::isCode(frame, static_cast<char>(u)))
                    p.at[at].add(static_cast<char>(u));
            break;
        case protocol::panDigitField:
        case protocol::tiltDigitField:
            p.at[at].add(protocol::speedDigits);
            break;
        default:
            p.at[at].add(c);
            break;
        }
    }
    return p;
}

inline constexpr std::array<FramePattern, kFrames> kPatterns{
    makePattern(protocol::layouts[0].kind),
    makePattern(protocol::layouts[1].kind),
    makePattern(protocol::layouts[2].kind),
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
