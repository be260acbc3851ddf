// What the tap heard live, marked bytes included, goes into the capture; the
// capture played back gives the same summary. The live table is redrawn at
// most once a second.
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "capture_replay.h"
#include "line_bytes.h"
#include "line_summary.h"
#include "line_tap.h"
#include "live_table.h"
#include "scratch_dir.h"

namespace ptztools {
namespace {

using namespace std::string_literals;
constexpr Micros ms = kMicrosPerMs;

TEST(LineTap, TheReplayOfACaptureGivesTheLiveSummary)
{
    const testing::ScratchDir scratch("ptz_tap");
    const std::string capturePath = scratch.path("line.cap");
    AnalysisSettings settings;
    settings.expectAddress = 5;
    const std::string pan = testing::panTilt("05", 'C', '6', '0');
    const std::string zoom = testing::lens("07", '8');

    LineAnalysis live(settings);
    std::string report;
    {
        asio::io_context io;
        CaptureWriter capture(io, capturePath, settings.line, "2026-12-23T08:00:00Z");
        LineTap tap(live, &capture, true);
        // Reads as a marking terminal gives them: a true 0xFF doubled, an
        // errored byte marked, a mark cut between two reads.
        const std::vector<std::pair<Micros, std::string>> reads{
            {0, pan},
            {40 * ms, zoom.substr(0, 5) + "\xff\x00"s},
            {41 * ms, "Q"s + zoom},
            {1500 * ms, pan + "\xff\xff"s},
            {3000 * ms, pan},
        };
        for (const auto &[at, bytes] : reads) {
            report += tap.received(bytes, at);
            tap.tick(at + 100 * ms);
        }
        report += tap.finish(9000 * ms);
    }
    EXPECT_EQ(report, pan + zoom.substr(0, 5) + "Q" + zoom + pan + "\xff" + pan)
        << "the report sees the bytes as they came, marks taken off";
    EXPECT_EQ(live.figures().framingErrors, 1u);
    const auto liveSummary = summaryJson(summarize(live));
    EXPECT_EQ(liveSummary["summary"]["line"]["framing_errors"], 1);
    EXPECT_EQ(liveSummary["summary"]["cameras"][1]["runaways"], 1) << "camera 07's zoom";

    CaptureReader capture(capturePath);
    LineAnalysis replayed(settings);
    std::string replayReport;
    std::vector<Micros> waited;
    const Micros end = replayCapture(capture, replayed,
                                     {[&](Micros t) {
                                          waited.push_back(t);
                                          return true;
                                      },
                                      [&](std::string_view b, Micros) { replayReport += b; }});
    EXPECT_EQ(end, 9000 * ms);
    EXPECT_EQ(summaryJson(summarize(replayed)), liveSummary);
    EXPECT_EQ(replayReport, report);
    EXPECT_EQ(waited.front(), 0);
    EXPECT_EQ(waited.back(), 9000 * ms);
}

TEST(LiveTable, RedrawsAtMostOnceASecond)
{
    AnalysisSettings settings;
    LineAnalysis analysis(settings);
    std::vector<std::string> screens;
    LiveTable table([&](const std::string &text) { screens.push_back(text); });
    const LiveTable::Wall start{};
    for (int tenth : {0, 5, 9, 10, 12, 19, 25, 40})
        table.update(analysis, tenth * 100 * ms, start + std::chrono::milliseconds(tenth * 100));
    EXPECT_EQ(table.drawings(), 4u) << "at 0, 1.0, 2.5 and 4.0 s";
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_EQ(screens.front().substr(0, 8), "summary:") << "the first drawing erases nothing";
    // Each later one goes up over the lines of the one before and erases them.
    const auto lines = std::count(screens[2].begin(), screens[2].end(), '\n');
    const std::string up = "\x1b[" + std::to_string(lines) + "F\x1b[J";
    EXPECT_EQ(screens[3].substr(0, up.size()), up);
    EXPECT_NE(screens.back().find("summary: 4.0 s at 9600,8N1"), std::string::npos)
        << screens.back();
    table.erase();
    EXPECT_EQ(screens.back(), up);

    // On a narrow terminal the long lines wrap, and the rows to go up over
    // count them.
    std::string narrow;
    LiveTable wrapped([&](const std::string &text) { narrow = text; }, 40);
    wrapped.update(analysis, 0, start);
    std::size_t rows = 0;
    std::istringstream drawn(narrow);
    for (std::string line; std::getline(drawn, line);)
        rows += line.empty() ? 1 : (line.size() + 39) / 40;
    wrapped.erase();
    EXPECT_GT(rows, static_cast<std::size_t>(lines));
    EXPECT_EQ(narrow, "\x1b[" + std::to_string(rows) + "F\x1b[J");
}

} // namespace
} // namespace ptztools
