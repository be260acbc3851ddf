// The whole gateway driven by ZoneMinder's ONVIF control module (Debian
// zoneminder, ZoneMinder::Control::onvif), run directly without ZoneMinder's
// web stack by onvif_zoneminder_client.pl: it posts to its default path
// /onvif/PTZ, asks Imaging for its settings without credentials, and calls
// GotoHomePosition. The telegrams are checked on the line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "onvif_gateway_fixture.h"

namespace {

using namespace ptzonvif::gateway_test;

const std::string kRightHalf1 = frame("AD01;GCF:202136C:2022700"); // pan right, step 7

class ZoneMinder : public GatewayOnPty {
protected:
    void SetUp() override
    {
        if (!fs::exists(ZONEMINDER_ONVIF_MODULE)) {
            if (underCi())
                FAIL() << "ZoneMinder's ONVIF control module is not installed: "
                       << ZONEMINDER_ONVIF_MODULE;
            GTEST_SKIP() << "no ZoneMinder (apt-get install zoneminder libdatetime-perl)";
        }
        // The user enters the password into ZoneMinder's control address,
        // where it cannot hold a space.
        password = "zoneminder-pw";
        startGateway();
    }

    // The module's commands, one line of output each ("ACTION ok" or
    // "ACTION failed: ERRORS").
    std::vector<std::string> run(const std::string &autoStopUs, const std::string &actions)
    {
        const std::string command = "perl '" + std::string(ZONEMINDER_CLIENT) +
                                    "' operator:" + password +
                                    "@127.0.0.1:" + std::to_string(httpPort) + " profile_1 " +
                                    autoStopUs + " " + actions + " 2>/dev/null";
        std::istringstream out(
            ptztools::testing::runTool(ptztools::testing::shellCommand(command), {}).output);
        std::vector<std::string> lines;
        for (std::string line; std::getline(out, line);)
            lines.push_back(out.eof() ? line : line + "\n");
        return lines;
    }
};

TEST_F(ZoneMinder, MovesAndStopsAtItsDefaultPathAndHearsTheStandardFaults)
{
    // Continuous moves with ZoneMinder's auto stop after 0.2 s, a stop to
    // the camera then idle, the home position, and the iris (Imaging).
    const auto lines = run("200000", "moveConRight zoomConTele moveStop presetHome irisAbsOpen");
    ASSERT_EQ(lines.size(), 5u) << log();
    EXPECT_EQ(lines[0], "moveConRight ok\n") << log();
    EXPECT_EQ(lines[1], "zoomConTele ok\n") << log();
    EXPECT_EQ(lines[2], "moveStop ok\n") << log();
    EXPECT_NE(lines[3].find("presetHome failed"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("<s:Value>ter:NoHomePosition</s:Value>"), std::string::npos)
        << lines[3];
    // Imaging is no service here, for the settings asked without
    // credentials as for the iris with them: the standard fault, no 404.
    EXPECT_NE(lines[4].find("Unable to retrieve camera image settings:'500"), std::string::npos)
        << lines[4];
    EXPECT_NE(lines[4].find("<s:Value>ter:ActionNotSupported</s:Value>"), std::string::npos)
        << lines[4];
    expectTelegram(kRightHalf1, "move right at 0.5");
    expectTelegram(kPanTiltStop1, "the auto stop of pan and tilt");
    expectTelegram(kZoomIn1, "zoom in");
    expectTelegram(kZoomFocusStop1, "the auto stop of the zoom");
    for (const std::string &bytes : promisedStop(1))
        expectTelegram(bytes, "the stop to the idle camera");
    EXPECT_EQ(log().find("refused"), std::string::npos) << log();
}

} // namespace
