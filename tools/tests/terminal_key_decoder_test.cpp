// The terminal's bytes as keys: escape sequences the interactive mode does
// not know are swallowed whole, never taken apart into keys such as q
// (quit), m (menu) or space (stop).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_key_decoder.h"

namespace ptztools {
namespace {

using Kind = Key::Kind;

// The keys the bytes give, ending with what the idle terminal gives.
std::vector<Key> decode(const std::string &bytes)
{
    TerminalKeyDecoder decoder;
    std::vector<Key> keys;
    for (char c : bytes)
        if (auto key = decoder.take(static_cast<int>(static_cast<unsigned char>(c))))
            keys.push_back(*key);
    if (auto key = decoder.idle())
        keys.push_back(*key);
    return keys;
}

struct DecodeCase {
    const char *name;
    std::string bytes;
    std::vector<Key> keys;
};

TEST(TerminalKeyDecoder, SwallowsUnknownSequencesWholeAndKeepsTheKeysAround)
{
    const Key x{Kind::Char, 'x'};
    const std::vector<DecodeCase> cases{
        {"plain keys", "q m", {{Kind::Char, 'q'}, {Kind::Char, ' '}, {Kind::Char, 'm'}}},
        {"Enter and Backspace", "\r\x7f", {{Kind::Enter}, {Kind::Backspace}}},
        {"Escape alone", "\x1b", {{Kind::Escape}}},
        {"arrows ncurses left raw", "\x1b[A\x1bOD", {{Kind::Up}, {Kind::Left}}},
        {"PgUp and PgDn", "\x1b[5~\x1b[6~", {{Kind::PageUp}, {Kind::PageDown}}},
        {"SGR mouse report", "\x1b[<0;12;5Mx", {x}},
        {"X10 mouse report with q and m in it", "\x1b[M qmx", {x}},
        {"title string ending in BEL", "\x1b]0;q quit\x07x", {x}},
        {"title string ending in ST", "\x1b]2;m menu\x1b\\x", {x}},
        {"device control string", "\x1bPq f n\x1b\\x", {x}},
        {"bracketed paste", "\x1b[200~q m f \x1b[A\x1b[201~x", {x}},
        {"focus report", "\x1b[I\x1b[Ox", {x}},
        {"Alt and a key", "\x1bqx", {x}},
        {"cursor position answer", "\x1b[12;40Rx", {x}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.keys);
    }
}

TEST(TerminalKeyDecoder, TheBytesOfAMouseReportNcursesBeganAreSwallowed)
{
    for (const std::string &rest :
         {std::string(" qm"), std::string("0;12;5M"), std::string("64;1;1m")}) {
        SCOPED_TRACE(rest);
        TerminalKeyDecoder decoder;
        decoder.mouseReport();
        std::vector<Key> keys;
        for (char c : rest + "x")
            if (auto key = decoder.take(static_cast<int>(c)))
                keys.push_back(*key);
        EXPECT_EQ(keys, (std::vector<Key>{{Key::Kind::Char, 'x'}}));
    }
}

TEST(TerminalKeyDecoder, AKeyNcursesKnewEndsAnUnfinishedSequence)
{
    TerminalKeyDecoder decoder;
    EXPECT_FALSE(decoder.take('\x1b'));
    EXPECT_FALSE(decoder.take('['));
    EXPECT_EQ(decoder.take(Key{Kind::Down}), (Key{Kind::Down}));
    EXPECT_EQ(decoder.take('q'), (Key{Kind::Char, 'q'}));
}

} // namespace
} // namespace ptztools
