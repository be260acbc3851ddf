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

// The tests build a FakePort with the one setting at which its bytes read true, let baudScan drive
// it, and check what comes of it: the results, the progress told and the settings the port took.
// What listen returns depends on the last setLine that was accepted, so a setting has to be made
// before its listening. The public switches shape the whole scan and are set before it starts.
class FakePort final : public ScanPort {
public:
    FakePort(LineSettings real, std::string heard) : real_(real), heard_(std::move(heard)) {}

    void setLine(const LineSettings &line) override
    {
        // A refusal leaves before anything is stored: the port keeps its former setting and set
        // lists accepted ones only, which lets set.back() tell where the port was left.
        if (line.baud == refused || (refusesParity && line.parity != 'N'))
            throw PortError("fake: baud rate " + std::to_string(line.baud) + " is not supported");
        line_ = line;
        set.push_back(line);
    }
    std::string listen(std::chrono::milliseconds howLong) override
    {
        listened += howLong;
        // Silence is settled before the setting is looked at, so an empty heard_ gives no byte at
        // a wrong setting either.
        if (heard_.empty())
            return {};
        if (line_ == real_ || ignoresSetting)
            return heard_;
        // Wrong setting: garbled bytes, some marked with receive errors.
        if (line_.parity == real_.parity)
            return "\x80\x13\x7e\x02\x55\x40"s;
        // FF 00 ahead of a byte marks it as received in error, as termios does with PARMRK: two
        // marks here, hence the two framing errors expected below. The s suffix keeps the NULs;
        // without it the string would end after two bytes.
        return "\x80\xff\x00\x13\x7e\xff\x00\x55"s;
    }

    int refused = 0;
    bool ignoresSetting = false, refusesParity = false;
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
        // The refused rate must differ from the real one, or the scan could not find it. None of
        // these three runs at 4800, so 4800 is refused each time.
        port.refused = real.baud == 4800 ? 9600 : 4800;
        std::vector<std::string> progress;
        const auto results =
            baudScan(port, std::chrono::milliseconds(3000),
                     [&](const ScanResult &r) { progress.push_back(scanLine(r)); });
        ASSERT_EQ(results.size(), 15u);
        EXPECT_EQ(progress.size(), 15u) << "each setting is told as it comes";
        // The refused rate is tried with three parities, and a refused setting must not be
        // listened to: 15 - 3 = 12 turns of 3000 ms, 36000 ms in all.
        EXPECT_EQ(port.listened, std::chrono::milliseconds(3000 * 12)) << "three refused";
        const auto best = bestSetting(results);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->line, real);
        EXPECT_EQ(best->telegrams, 6u);
        // The best setting is seldom the last one tried, so the scan has to set it once more at
        // its end.
        EXPECT_EQ(port.set.back(), real) << "the port is left at the best setting";
        int clean = 0, refusedCount = 0;
        for (const auto &r : results) {
            clean += r.clean() ? 1 : 0;
            refusedCount += r.error.empty() ? 0 : 1;
            // A refused setting heard nothing and so has no errors to count.
            if (r.line.parity != real.parity && r.error.empty()) {
                EXPECT_EQ(r.framingErrors, 2u) << formatLineSettings(r.line);
            }
        }
        // Wrong rates with the right parity give garbage without error marks, so a lack of receive
        // errors alone must not count as clean.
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
    // The first line is silent; the second carries 200 bytes that hold no telegram even at the
    // real setting. The two must be told apart in the text.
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

// A device that reads the same at every setting (a pseudo-terminal takes no
// parity; a USB adapter may keep its own rate) tells nothing of the line:
// the scan says so and names the driver's own setting, not a "best" one.
TEST(BaudScan, ADeviceThatIgnoresTheSettingNamesTheDriversOwn)
{
    const std::string line = testing::menuKey("05", 'A') + testing::lens("05", '8');
    struct Case {
        const char *name;
        bool refusesParity;
        std::size_t clean;
    };
    const LineSettings own{9600, 8, 'N', 1};
    // A device that takes any setting reads clean at all 15; one that refuses parity does so only
    // with 'N', once for each of the five rates.
    for (const Case &c : {Case{"a USB adapter", false, 15}, Case{"a pseudo-terminal", true, 5}}) {
        SCOPED_TRACE(c.name);
        // More telegrams at 4800 than anywhere else: no "best" may come of it.
        FakePort port({4800, 8, 'N', 1}, line + line);
        // From here on each accepted setting returns the same two telegrams, whatever the rate.
        port.ignoresSetting = true;
        port.refusesParity = c.refusesParity;
        const auto results = baudScan(port, std::chrono::milliseconds(10), {}, {}, own);
        const ScanVerdict v = scanVerdict(results, own);
        EXPECT_EQ(v.kind, ScanVerdict::Kind::Ignored);
        EXPECT_EQ(v.clean, c.clean);
        EXPECT_EQ(port.set.back(), own) << "the port is left at the driver's own setting";
        std::ostringstream out;
        writeScanText(out, results, own);
        EXPECT_NE(out.str().find(std::to_string(c.clean) +
                                 " settings read clean: the device ignores the line setting"),
                  std::string::npos)
            << out.str();
        EXPECT_NE(out.str().find("use the driver's own setting, 9600,8N1"), std::string::npos)
            << out.str();
        const auto j = scanJson(results, own)["baud_scan"];
        EXPECT_EQ(j["best"], "9600,8N1");
        EXPECT_EQ(j["device_ignores_setting"], true);
        EXPECT_EQ(j["clean_settings"], c.clean);
    }
}

// Before each setting the scan says which it is of how many, and how long
// is left at most.
TEST(BaudScan, ShowsItsProgress)
{
    FakePort port({9600, 8, 'N', 1}, testing::menuKey("05", 'A'));
    // A refused setting still gets its step and its number, so the count stays at 15.
    port.refused = 4800;
    std::vector<ScanStep> steps;
    baudScan(port, std::chrono::milliseconds(2000), {},
             [&](const ScanStep &s) { steps.push_back(s); });
    ASSERT_EQ(steps.size(), 15u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].number, i + 1);
        EXPECT_EQ(steps[i].count, 15u);
        // Each setting still to come counts in full, the present one included: 30 s before the
        // first, and 2000 * (15 - 6) = 18 s before the seventh.
        EXPECT_EQ(steps[i].left, std::chrono::milliseconds(2000 * (15 - static_cast<int>(i))));
    }
    EXPECT_EQ(steps[6].line, (LineSettings{9600, 8, 'N', 1}));
    EXPECT_EQ(scanStepLine(steps[6]), "setting 7 of 15: 9600,8N1, about 18 s left");
}

} // namespace
} // namespace ptztools
