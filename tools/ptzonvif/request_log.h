// The gateway's log lines, safe to show on a terminal and bounded in rate.
// Much of what they tell comes from the network (operation names, peers'
// text, faults' reasons): every line is escaped, so that no sender can
// forge a line or send the terminal an escape sequence, and the lines that
// requests cause are rate-limited, so that no sender can flood the log;
// what was dropped is counted and told.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ptzonvif {

// The text with every byte that is not printable UTF-8 written as \xNN:
// control characters (line ends included), DEL, the C1 controls and bytes
// that are no valid UTF-8; a backslash is written \\, so that the escapes
// cannot be forged either.
std::string escapeLogText(std::string_view text);

// A log that passes at most `burst` lines at once and `perSecond` lines a
// second on average (a token bucket), each escaped. The first line that
// passes after some were dropped is preceded by a line with their number.
class RateLimitedLog {
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(const std::string &)>;
    struct Limits {
        double perSecond = 20;
        double burst = 100;
    };

    RateLimitedLog(Sink sink, Limits limits);
    RateLimitedLog(Sink sink, Limits limits, std::function<Clock::time_point()> now);

    void operator()(std::string_view line);
    // Tells the number dropped since the last line, if any (at the end).
    void flush();

private:
    Sink sink_;
    Limits limits_;
    std::function<Clock::time_point()> now_;
    double tokens_;
    Clock::time_point last_;
    std::size_t dropped_ = 0;
};

} // namespace ptzonvif
