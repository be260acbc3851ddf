// The control page's presets in Debian's chromium (puppeteer-core), with
// ptzonvif --web --calibration on ptzmon's modelled dome: a preset set
// through ONVIF while the page is open shows on it, and pressing another
// brings the dome back to where that one was set, as the dome itself tells.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "position/modelled_dome_fixture.h"

namespace ptztools::testing {
namespace {

class PagePresetsOnModelledDome : public GatewayOnModelledDome {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        if (!fs::exists(fs::path(ONVIF_NODE_MODULES) / "puppeteer-core" / "package.json") ||
            !fs::exists(CHROMIUM)) {
            const char *ci = std::getenv("CI");
            if (ci != nullptr && std::string(ci) == "true")
                FAIL() << "puppeteer-core in " << ONVIF_NODE_MODULES << " or " << CHROMIUM
                       << " is missing";
            GTEST_SKIP() << "no puppeteer-core or chromium";
        }
    }

    void TearDown() override
    {
        if (browser) {
            if (HasFailure())
                std::printf("the browser's log:\n%s\n", scratch.read("browser.log").c_str());
            browser->signal(SIGTERM);
            browser->wait();
        }
        GatewayOnModelledDome::TearDown();
    }

    // The page on the gateway, its presets scenario: waits until `shown` is
    // offered, then presses `pressed`.
    void openPage(const std::string &shown, const std::string &pressed)
    {
        browser = std::make_unique<ToolProcess>(
            std::vector<std::string>{"node", PAGE_CLIENT, std::to_string(httpPort), "operator",
                                     "pw", "presets", "http", shown, pressed},
            ToolStreams{.errors = scratch.path("browser.log"),
                        .environment = {"NODE_PATH=" + std::string(ONVIF_NODE_MODULES),
                                        "CHROMIUM=" + std::string(CHROMIUM)}});
    }

    // The page's next line that starts with `start`, waiting for it.
    std::string pageSaid(const std::string &start)
    {
        for (;;) {
            const auto row = browser->row(90s);
            if (!row) {
                ADD_FAILURE() << "the page never said \"" << start << "\"\n"
                              << scratch.read("browser.log");
                return {};
            }
            if (row->rfind("failed", 0) == 0)
                ADD_FAILURE() << *row << "\n" << scratch.read("browser.log");
            if (row->rfind(start, 0) == 0)
                return *row;
        }
    }

    std::unique_ptr<ToolProcess> browser;
};

TEST_F(PagePresetsOnModelledDome, APresetSetThroughOnvifShowsOnThePageAndAnotherBringsTheDomeBack)
{
    start(kFastDome, {}, {"--web"});
    ptz(absoluteMove(0.5, -0.5, 0.5));
    waitIdle();
    const DomeAt gate = truth();
    ptz("SetPreset><ProfileToken>profile_1</ProfileToken><PresetName>Gate</PresetName>"
        "</SetPreset>");
    ptz(absoluteMove(-0.25, -0.2, 0.5));
    waitIdle();
    const DomeAt yard = truth();
    ASSERT_GT(panError(gate.pan, yard.pan), 100.0);

    openPage("Yard", "Gate");
    EXPECT_EQ(pageSaid("presets: "), "presets: Gate");
    ptz("SetPreset><ProfileToken>profile_1</ProfileToken><PresetName>Yard</PresetName>"
        "</SetPreset>");
    EXPECT_EQ(pageSaid("shown Yard"), "shown Yard: Gate, Yard");
    EXPECT_EQ(pageSaid("page: "), "page: Stopped: at preset \"Gate\"");
    pageSaid("done");

    waitIdle();
    const DomeAt dome = truth();
    EXPECT_LE(panError(dome.pan, gate.pan), 0.5) << "pan " << dome.pan << ", set at " << gate.pan;
    EXPECT_NEAR(dome.tilt, gate.tilt, 0.5);
    EXPECT_NEAR(dome.zoom, gate.zoom, 0.02);
}

} // namespace
} // namespace ptztools::testing
