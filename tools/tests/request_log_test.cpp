// The gateway's log: escaped lines, and a rate that no sender can exceed.
#include <gtest/gtest.h>

#include "request_log.h"

namespace ptzonvif {
namespace {

using namespace std::chrono_literals;

TEST(RequestLog, EscapesWhatIsNotPrintableText)
{
    struct Case {
        std::string text, logged;
    } cases[] = {
        {"GetStatus from 192.0.2.1:5000", "GetStatus from 192.0.2.1:5000"},
        {"a\nptzonvif: forged", "a\\x0aptzonvif: forged"}, // no second line
        {"\r\x1b[2J\x1b]0;title\x07", "\\x0d\\x1b[2J\\x1b]0;title\\x07"},
        {"del \x7f", "del \\x7f"},
        {"\\x0a as text", "\\\\x0a as text"}, // an escape cannot be forged
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"C1 CSI \xc2\x9b"
         "2J",
         "C1 CSI \\xc2\\x9b2J"},
        {"stray \xff\x80, cut \xe2\x82", "stray \\xff\\x80, cut \\xe2\\x82"},
        {std::string("nul \0 byte", 10), "nul \\x00 byte"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(escapeLogText(c.text), c.logged) << c.text;
}

TEST(RequestLog, PassesABurstThenItsRateAndCountsTheRest)
{
    auto now = RateLimitedLog::Clock::time_point{} + 1h;
    std::vector<std::string> lines;
    RateLimitedLog log([&](const std::string &line) { lines.push_back(line); },
                       {.perSecond = 10, .burst = 5}, [&] { return now; });
    for (int i = 0; i < 50; ++i)
        log("flood " + std::to_string(i) + "\x1b[K");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "flood 0\\x1b[K");
    EXPECT_EQ(lines[4], "flood 4\\x1b[K");
    // A second later ten more may pass, the first after the count.
    now += 1s;
    for (int i = 0; i < 50; ++i)
        log("later " + std::to_string(i));
    ASSERT_EQ(lines.size(), 5u + 1 + 5); // the bucket holds five at most
    EXPECT_EQ(lines[5], "(45 log lines dropped)");
    EXPECT_EQ(lines[6], "later 0");
    log.flush();
    EXPECT_EQ(lines.back(), "(45 log lines dropped)");
    log.flush(); // nothing more to tell
    EXPECT_EQ(lines.size(), 12u);
}

} // namespace
} // namespace ptzonvif
