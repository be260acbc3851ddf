// The baud scan on a fake port that carries the camera's telegrams at one
// setting only, as a real adapter on a real line would.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "baud_scan.h"
#include "line_bytes.h"
#include "port_error.h"

namespace ptztools {
namespace {

using namespace std::string_literals;

class FakePort final : public ScanPort {
public:
    FakePort(LineSettings real, std::string heard) : real_(real), heard_(std::move(heard)) {}

    void setLine(const LineSettings &line) override
    {
        if (line.baud == refused)
            throw PortError("fake: baud rate " + std::to_string(line.baud) + " is not supported");
        line_ = line;
        set.push_back(line);
    }
    std::string listen(std::chrono::milliseconds howLong) override
    {
        listened += howLong;
        if (heard_.empty())
            return {};
        if (line_ == real_)
            return heard_;
        // Wrong setting: garbled bytes, some marked with receive errors.
        if (line_.parity == real_.parity)
            return "\x80\x13\x7e\x02\x55\x40"s;
        return "\x80\xff\x00\x13\x7e\xff\x00\x55"s;
    }

    int refused = 0;
    std::vector<LineSettings> set;
    std::chrono::milliseconds listened{0};

private:
    LineSettings real_, line_;
    std::string heard_;
};

TEST(BaudScan, FindsTheOneSettingThatGivesCleanTelegrams)
{
    const std::string line = testing::menuKey("05", 'A') + testing::lens("05", '8');
    for (LineSettings real : {LineSettings{9600, 8, 'N', 1}, LineSettings{38400, 8, 'O', 1},
                              LineSettings{2400, 8, 'E', 1}}) {
        FakePort port(real, line + line + line);
        port.refused = real.baud == 4800 ? 9600 : 4800;
        std::vector<std::string> progress;
        const auto results =
            baudScan(port, std::chrono::milliseconds(3000),
                     [&](const ScanResult &r) { progress.push_back(scanLine(r)); });
        ASSERT_EQ(results.size(), 15u);
        EXPECT_EQ(progress.size(), 15u) << "each setting is told as it comes";
        EXPECT_EQ(port.listened, std::chrono::milliseconds(3000 * 12)) << "three refused";
        const auto best = bestSetting(results);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->line, real);
        EXPECT_EQ(best->telegrams, 6u);
        EXPECT_EQ(port.set.back(), real) << "the port is left at the best setting";
        int clean = 0, refusedCount = 0;
        for (const auto &r : results) {
            clean += r.clean() ? 1 : 0;
            refusedCount += r.error.empty() ? 0 : 1;
            if (r.line.parity != real.parity && r.error.empty()) {
                EXPECT_EQ(r.framingErrors, 2u) << formatLineSettings(r.line);
            }
        }
        EXPECT_EQ(clean, 1);
        EXPECT_EQ(refusedCount, 3);
        const auto j = scanJson(results);
        EXPECT_EQ(j["baud_scan"]["best"], formatLineSettings(real));
    }
}

TEST(BaudScan, SaysSoWhenNoSettingIsClean)
{
    struct Case {
        std::string heard, message;
    };
    const std::vector<Case> cases{
        {"", "no setting heard any byte"},
        {std::string(200, '\x55'), "no setting gave clean telegrams"},
    };
    for (const auto &c : cases) {
        FakePort port({9600, 8, 'N', 1}, c.heard);
        const auto results = baudScan(port, std::chrono::milliseconds(10));
        EXPECT_FALSE(bestSetting(results));
        std::ostringstream out;
        writeScanText(out, results);
        EXPECT_NE(out.str().find(c.message), std::string::npos) << out.str();
        EXPECT_TRUE(scanJson(results)["baud_scan"]["best"].is_null());
    }
}

} // namespace
} // namespace ptztools
