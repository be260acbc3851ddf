// The marks a POSIX terminal puts on receive errors (PARMRK) come off again,
// wherever the reads cut them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marked_bytes.h"

namespace ptztools {
namespace {

// Clean bytes as they are, a marked byte as [hh].
struct Collect final : MarkedSink {
    void clean(std::string_view b) override { text += b; }
    void marked(char b) override
    {
        char t[8];
        std::snprintf(t, sizeof t, "[%02X]", static_cast<unsigned char>(b));
        text += t;
    }
    std::string text;
};

std::string unmark(const std::vector<std::string> &reads)
{
    MarkedByteParser parser;
    Collect c;
    for (const auto &r : reads)
        parser.feed(r, c);
    parser.flush(c);
    return c.text;
}

TEST(MarkedBytes, MarksComeOffWhereverTheReadsEnd)
{
    using namespace std::string_literals;
    struct Case {
        std::string marked, expected;
    };
    const std::vector<Case> cases{
        {"plain", "plain"},
        {"a\xff\xff"
         "b",
         "a\xff"
         "b"},                                 // a true 0xFF
        {"a\xff\x00Xb"s, "a[58]b"},            // framing or parity error on 'X'
        {"\xff\x00\x00"s, "[00]"},             // a break
        {"\xff\x00\xff\xff\xff"s, "[FF]\xff"}, // an error on 0xFF, then a true 0xFF
        {"\xff\x00\x02\xff\x00\x03"s, "[02][03]"},
        {"\xff"
         "A",
         "\xff"
         "A"},              // no mark the terminal makes
        {"x\xff", "x\xff"}, // a lone 0xFF at the end
    };
    for (const auto &c : cases) {
        EXPECT_EQ(unmark({c.marked}), c.expected);
        for (std::size_t i = 1; i < c.marked.size(); ++i)
            EXPECT_EQ(unmark({c.marked.substr(0, i), c.marked.substr(i)}), c.expected) << i;
        std::vector<std::string> bytes;
        for (char b : c.marked)
            bytes.emplace_back(1, b);
        EXPECT_EQ(unmark(bytes), c.expected);
    }
}

} // namespace
} // namespace ptztools
