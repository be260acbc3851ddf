// The decoder stage of ptzmon: noise with no STX is handed on in bounded
// pieces (4 KiB, or what came in 250 ms), not held back as one huge run;
// a telegram cut off by a quiet line is reported as truncated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_monitor.h"

namespace ptztools {
namespace {

using namespace std::chrono_literals;

class Pieces final : public LineObserver {
public:
    void telegram(const Telegram &t, MonitorTime) override
    {
        items.push_back("telegram " + t.meaning);
    }
    void malformed(const Malformed &m, MonitorTime now) override
    {
        items.push_back(std::to_string(m.bytes.size()));
        when.push_back(now);
    }
    std::vector<std::string> items;
    std::vector<MonitorTime> when;
};

std::string noise(std::size_t size)
{
    std::string out;
    for (std::size_t i = 0; i < size; ++i)
        out += static_cast<char>('a' + i % 26); // no STX anywhere
    return out;
}

struct NoiseCase {
    const char *name;
    std::vector<std::pair<std::chrono::milliseconds, std::size_t>> arrivals; // when, how many
    std::chrono::milliseconds tickAt;
    std::vector<std::string> pieces; // before finish
};

TEST(LineMonitor, NoiseIsHandedOnInBoundedPieces)
{
    const std::vector<NoiseCase> cases{
        {"10 KiB at once", {{0ms, 10240}}, 1ms, {"4096", "4096"}},
        // A busy line never goes quiet: what came in 250 ms is handed on.
        {"a little every 100 ms",
         {{0ms, 50}, {100ms, 50}, {200ms, 50}, {300ms, 50}},
         310ms,
         {"200"}},
        {"a quiet line", {{0ms, 30}}, 300ms, {"30"}},
        {"less than 250 ms", {{0ms, 30}, {100ms, 30}}, 200ms, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LineMonitor monitor;
        Pieces pieces;
        monitor.addObserver(pieces);
        const MonitorTime start{};
        for (const auto &[at, size] : c.arrivals)
            monitor.received(noise(size), start + at);
        monitor.tick(start + c.tickAt);
        EXPECT_EQ(pieces.items, c.pieces);
        monitor.finish(start + c.tickAt);
    }
}

TEST(LineMonitor, ATelegramCutOffByAQuietLineIsTruncatedAndTheNextOneStillReads)
{
    LineMonitor monitor;
    Pieces pieces;
    monitor.addObserver(pieces);
    const MonitorTime start{};
    monitor.received(std::string("\x02"
                                 "AD01;GC7:00",
                                 12),
                     start);
    monitor.tick(start + 100ms);
    EXPECT_TRUE(pieces.items.empty()) << "a telegram still coming is left alone";
    monitor.tick(start + 300ms);
    monitor.received(std::string("\x02"
                                 "AD01;GC7:0021944\x03",
                                 18),
                     start + 400ms);
    EXPECT_EQ(pieces.items, (std::vector<std::string>{"12", "telegram menu key SOUTH"}));
}

} // namespace
} // namespace ptztools
