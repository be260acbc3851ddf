// Timed streams of known make give the table, the figures and the hints a
// technician reads; the times come from the stream alone.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "line_analysis.h"
#include "line_bytes.h"
#include "line_summary.h"

namespace ptztools {
namespace {

using testing::lens;
using testing::menuKey;
using testing::panTilt;

constexpr Micros ms = kMicrosPerMs;

struct Arrival {
    Micros at;
    std::string bytes;
};

AnalysisSettings settings(std::optional<int> expect = std::nullopt)
{
    AnalysisSettings s;
    s.expectAddress = expect;
    return s; // 1500 ms timer interval, 1500 ms margin, 9600 8N1, timed
}

Summary analyse(const std::vector<Arrival> &stream, Micros end, const AnalysisSettings &s,
                const std::vector<Micros> &ticks = {}, bool recorded = false)
{
    LineAnalysis a(s);
    if (recorded)
        a.timesRecorded();
    std::size_t t = 0;
    for (const Arrival &x : stream) {
        for (; t < ticks.size() && ticks[t] < x.at; ++t)
            a.tick(ticks[t]);
        a.arrived(x.bytes, x.at);
    }
    a.finish(end);
    return summarize(a);
}

// Camera 05 pans and is renewed every 1500 ms, then stopped; camera 12 zooms,
// renewed every 1000 ms, then stopped; camera 07 is sent one pan and never
// again; noise comes between telegrams once.
std::vector<Arrival> busyLine()
{
    std::vector<Arrival> s;
    for (int i = 0; i <= 5; ++i)
        s.push_back({i * 1500 * ms, panTilt("05", 'C', '6', '0')});
    s.push_back({9000 * ms, panTilt("05", '4', '0', '0')});
    for (int i = 0; i <= 4; ++i)
        s.push_back({200 * ms + i * 1000 * ms, lens("12", '8')});
    s.push_back({4300 * ms, lens("12", '4')});
    s.push_back({4400 * ms, menuKey("12", '0')});
    s.push_back({1000 * ms, panTilt("07", '8', '3', '0')});
    s.push_back({2100 * ms, "zz\x7f"});
    std::stable_sort(s.begin(), s.end(), [](auto &a, auto &b) { return a.at < b.at; });
    return s;
}

const CameraSummary &camera(const Summary &s, int address)
{
    for (const auto &c : s.cameras)
        if (c.address == address)
            return c;
    throw std::runtime_error("no camera " + std::to_string(address));
}

bool hasHint(const Summary &s, const std::string &part)
{
    for (const auto &h : s.hints)
        if (h.find(part) != std::string::npos)
            return true;
    return false;
}

TEST(LineAnalysis, TwoCamerasRenewingAtKnownIntervalsAndOneRunaway)
{
    const Summary s = analyse(busyLine(), 12000 * ms, settings(5));
    ASSERT_EQ(s.cameras.size(), 3u);
    EXPECT_EQ(s.cameras[0].address, 5) << "rows in address order";
    EXPECT_EQ(s.cameras[1].address, 7);

    const CameraSummary &c5 = camera(s, 5);
    EXPECT_EQ(c5.telegrams, 7u);
    EXPECT_EQ(c5.kinds[static_cast<std::size_t>(TelegramKind::PanTilt)], 7u);
    ASSERT_TRUE(c5.renewal);
    EXPECT_EQ(c5.renewals, 5u);
    EXPECT_DOUBLE_EQ(c5.renewal->minMs, 1500);
    EXPECT_DOUBLE_EQ(c5.renewal->maxMs, 1500);
    EXPECT_EQ(c5.runaways, 0u);
    EXPECT_EQ(c5.lastMotion, "pan/tilt stop");
    EXPECT_FALSE(c5.moving);
    EXPECT_DOUBLE_EQ(*c5.lastSeenSeconds, 9.0);

    const CameraSummary &c12 = camera(s, 12);
    EXPECT_EQ(c12.kinds[static_cast<std::size_t>(TelegramKind::Zoom)], 5u);
    EXPECT_EQ(c12.kinds[static_cast<std::size_t>(TelegramKind::ZoomFocusStop)], 1u);
    EXPECT_EQ(c12.kinds[static_cast<std::size_t>(TelegramKind::MenuKey)], 1u);
    EXPECT_DOUBLE_EQ(c12.renewal->medianMs, 1000);
    EXPECT_EQ(c12.runaways, 0u);
    EXPECT_EQ(c12.lastMotion, "zoom/focus stop");

    const CameraSummary &c7 = camera(s, 7);
    EXPECT_FALSE(c7.renewal) << "no motion of camera 07 was renewed";
    EXPECT_EQ(c7.runaways, 1u);
    EXPECT_TRUE(c7.moving);
    EXPECT_EQ(c7.lastMotion, "pan left step 3, tilt stop");

    const LineSummary &l = s.line;
    EXPECT_EQ(l.telegrams, 15u);
    EXPECT_EQ(l.bytes, 8u * 26 + 7u * 18 + 3);
    EXPECT_EQ(l.malformedBytes, 3u);
    EXPECT_EQ(l.noiseBytes, 3u);
    EXPECT_DOUBLE_EQ(*l.seconds, 12.0);
    EXPECT_NEAR(*l.occupancy, (8.0 * 26 + 7 * 18 + 3) * (10.0 / 9600) / 12.0, 1e-9);
    EXPECT_NEAR(*l.telegramsPerSecond, 15 / 12.0, 1e-9);
    EXPECT_DOUBLE_EQ(*l.longestGapMs, 9000 - 7500);

    EXPECT_TRUE(hasHint(s, "camera 07: a motion was never renewed")) << s.hints.front();
    EXPECT_TRUE(hasHint(s, "telegrams for other addresses than 05: 07 (1), 12 (7)"));
    EXPECT_TRUE(hasHint(s, "3 bytes of noise between telegrams"));
    EXPECT_EQ(s.hints.size(), 3u);
}

TEST(LineAnalysis, TheSummaryDependsOnTheStreamNotOnWhenItWasLookedAt)
{
    const auto stream = busyLine();
    const auto once = summaryJson(analyse(stream, 12000 * ms, settings()));
    std::mt19937 random(7);
    std::vector<Micros> ticks;
    for (Micros t = 0; t < 12000 * ms; t += static_cast<Micros>(random() % 400) * ms)
        ticks.push_back(t);
    EXPECT_EQ(summaryJson(analyse(stream, 12000 * ms, settings(), ticks)), once);
}

struct HintCase {
    std::string name;
    std::vector<Arrival> stream;
    Micros end;
    std::optional<int> expect;
    std::vector<std::string> hints; // each found in one hint, and no other hint
    bool recorded = false;          // the times are a capture's (a host's record)
};

// Cameras 00, 01, ... each set panning `step` apart, and the whole round
// sent again every `round` (a host's refreshes), `rounds` times.
std::vector<Arrival> panning(int cameras, Micros step, Micros round, int rounds)
{
    std::vector<Arrival> s;
    for (int k = 0; k < rounds; ++k)
        for (int i = 0; i < cameras; ++i) {
            const std::string field{static_cast<char>('0' + i / 10),
                                    static_cast<char>('0' + i % 10)};
            s.push_back({k * round + i * step, panTilt(field, 'C', '6', '0')});
        }
    return s;
}

std::vector<Arrival> everySecond(const std::string &bytes, int seconds)
{
    std::vector<Arrival> s;
    for (int i = 0; i < seconds; ++i)
        s.push_back({i * 1000 * ms, bytes});
    return s;
}

TEST(LineAnalysis, EachPatternGivesItsHint)
{
    std::string noise;
    std::mt19937 random(3);
    while (noise.size() < 600) {
        const char c = static_cast<char>(random() % 256);
        if (c != '\x02')
            noise += c;
    }
    const std::string pan = panTilt("03", 'A', '0', '2');
    std::string saturating;
    while (saturating.size() + pan.size() <= 960)
        saturating += pan;
    const std::vector<HintCase> cases{
        {"silence", {}, 5000 * ms, std::nullopt, {"no bytes arrived"}},
        {"pure noise",
         {{10 * ms, noise}},
         5000 * ms,
         std::nullopt,
         {"600 bytes arrived but no telegram formed: likely a wrong baud rate or parity "
          "(this port listens at 9600,8N1), or the A and B wires swapped"}},
        {"wrong address",
         {{0, menuKey("07", 'A')}, {100 * ms, menuKey("07", '2')}},
         1000 * ms,
         5,
         {"no telegram for address 05, but telegrams for 07 (2): the host is set to another "
          "address than the camera"}},
        {"two hosts",
         {{0, pan.substr(0, 11) + menuKey("04", 'A')}, {50 * ms, pan.substr(0, 7) + pan}},
         1000 * ms,
         std::nullopt,
         {"2 telegrams broken off or interleaved with another: likely two hosts"}},
        {"late renewals",
         {{0, pan}, {3000 * ms, pan}, {6001 * ms, pan}, {9300 * ms, panTilt("03", '4', '0', '0')}},
         9500 * ms,
         std::nullopt,
         {"camera 03: 2 motions renewed late, past the 1500 ms timer interval + 1500 ms"}},
        {"saturated",
         everySecond(saturating, 10),
         10000 * ms,
         std::nullopt,
         {"the line is occupied 98 % of its capacity (busiest second 98 %): the line is saturated"}},
        {"a sound line",
         {{0, pan}, {1500 * ms, pan}, {3000 * ms, panTilt("03", '4', '0', '0')}},
         4000 * ms,
         3,
         {}},
        // 56 telegram times of 27.1 ms are more than 1500 ms; 55 fit.
        {"more moving cameras than the line refreshes",
         panning(56, 35 * ms, 0, 1),
         2500 * ms,
         std::nullopt,
         {"56 cameras moving at once: their refreshes need more than a 9600,8N1 line carries "
          "in the 1500 ms timer interval (it carries 55)"}},
        {"as many moving cameras as the line refreshes",
         panning(55, 35 * ms, 0, 1),
         2500 * ms,
         std::nullopt,
         {}},
        {"a host's record of an overloaded line",
         panning(99, 15 * ms, 1500 * ms, 3),
         4500 * ms,
         std::nullopt,
         {"99 cameras moving at once",
          "the host sent more than a 9600,8N1 line carries (occupancy 179 %, busiest second "
          "181 %): the line cannot carry those cameras"},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Summary s = analyse(c.stream, c.end, settings(c.expect), {}, c.recorded);
        EXPECT_EQ(s.hints.size(), c.hints.size());
        for (const auto &h : c.hints)
            EXPECT_TRUE(hasHint(s, h)) << (s.hints.empty() ? "no hints" : s.hints.front());
    }
}

TEST(LineAnalysis, TheCamerasALineRefreshesFollowFromItsSettingsAndTheInterval)
{
    struct Case {
        const char *line;
        int intervalMs;
        std::uint64_t cameras;
    };
    // A pan/tilt telegram is 26 bytes: 27.1 ms at 9600 8N1, 29.8 ms with parity.
    for (const Case &c :
         {Case{"9600,8N1", 1500, 55}, Case{"9600,8E1", 1500, 50}, Case{"19200,8N1", 1500, 110},
          Case{"9600,8N1", 300, 11}, Case{"2400,8N2", 1000, 8}, Case{"9600,8N1", 10, 0}}) {
        SCOPED_TRACE(std::string(c.line) + " " + std::to_string(c.intervalMs));
        EXPECT_EQ(
            camerasLineCarries(parseLineSettings(c.line), std::chrono::milliseconds(c.intervalMs)),
            c.cameras);
    }
    // And the summary tells both figures.
    const auto line =
        summaryJson(analyse(panning(3, 10 * ms, 0, 1), 1000 * ms, settings()))["summary"]["line"];
    EXPECT_EQ(line["most_moving"], 3);
    EXPECT_EQ(line["cameras_line_carries"], 55);
}

TEST(LineAnalysis, RawBytesWithoutTimesSayNothingAboutTime)
{
    AnalysisSettings s = settings();
    s.timed = false;
    LineAnalysis a(s);
    const std::string pan = panTilt("05", 'C', '6', '0');
    a.arrived(pan + pan + pan, 0);
    a.finish(0);
    const auto j = summaryJson(summarize(a));
    const auto &cam = j["summary"]["cameras"][0];
    EXPECT_EQ(cam["address"], 5);
    EXPECT_EQ(cam["telegrams"], 3);
    EXPECT_EQ(cam["kinds"]["pan/tilt"], 3);
    EXPECT_TRUE(cam["renewal_ms"].is_null());
    EXPECT_EQ(cam["runaways"], 0) << "a raw file has no times to run away in";
    EXPECT_TRUE(cam["last_seen_s"].is_null());
    const auto &line = j["summary"]["line"];
    EXPECT_EQ(line["bytes"], 78);
    EXPECT_EQ(line["telegrams"], 3);
    EXPECT_EQ(line["malformed_bytes"], 0);
    EXPECT_EQ(line["framing_errors"], 0);
    EXPECT_TRUE(line["occupancy"].is_null());
    EXPECT_TRUE(j["summary"]["hints"].is_array());
}

TEST(LineAnalysis, ATelegramSplitByAQuietLineIsCutOff)
{
    const std::string pan = panTilt("05", 'C', '6', '0');
    // The same bytes, once with a pause of 300 ms inside the telegram.
    for (Micros pause : {10 * ms, 300 * ms}) {
        LineAnalysis a(settings());
        a.arrived(pan.substr(0, 10), 0);
        a.arrived(pan.substr(10), pause);
        a.finish(1000 * ms);
        EXPECT_EQ(a.figures().telegrams, pause < kQuietLineMicros ? 1u : 0u) << pause;
    }
}

TEST(LineAnalysis, TheTextSummaryShowsTheTableFiguresAndHints)
{
    std::ostringstream out;
    writeSummaryText(out, analyse(busyLine(), 12000 * ms, settings()));
    const std::string text = out.str();
    for (const char *part :
         {"summary: 12.0 s at 9600,8N1", "1500/1500/1500",
          "pan left step 3, tilt stop (still moving)", "malformed: 3 bytes in 1 run",
          "longest gap 1500 ms", "- camera 07: a motion was never renewed"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

// A Windows COM port tells its errors apart from the bytes: they count with
// the marked ones, in the figures and the hint, and add no byte.
TEST(LineAnalysis, ErrorsReportedApartFromTheBytesCountAsFramingErrors)
{
    LineAnalysis a(settings());
    const std::string pan = panTilt("05", 'C', '6', '0');
    a.arrived(pan, 0);
    a.receiveErrors(2);
    a.markedByte('\0', 100 * ms);
    a.receiveErrors(0);
    a.finish(1000 * ms);
    const Summary s = summarize(a);
    EXPECT_EQ(s.line.framingErrors, 3U);
    EXPECT_EQ(s.line.bytes, pan.size() + 1);
    EXPECT_TRUE(hasHint(s, "3 framing or parity errors: the port's baud rate or parity differs"));
    EXPECT_EQ(summaryJson(s)["summary"]["line"]["framing_errors"], 3);
}

} // namespace
} // namespace ptztools
