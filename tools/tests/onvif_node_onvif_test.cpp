// The whole gateway driven by the npm "node-onvif" client: its connect flow
// (which asks for the stream over UDP, HTTP and RTSP), the PTZ service's
// nodes, configurations and status, a move, a stop and the home position,
// with the telegrams checked on the line.
#include <gtest/gtest.h>

#include <string>

#include "onvif_gateway_fixture.h"

namespace {

using namespace ptzonvif::gateway_test;

class NodeOnvif : public GatewayOnPty {
protected:
    void SetUp() override
    {
        if (!fs::exists(fs::path(ONVIF_NODE_MODULES) / "node-onvif" / "package.json")) {
            if (underCi())
                FAIL() << "the npm node-onvif client is not installed in " << ONVIF_NODE_MODULES;
            GTEST_SKIP() << "no npm node-onvif client (needs node and npm)";
        }
        startGateway({"--stream-uri", "1=rtsp://encoder.example/ch1"});
    }

    nlohmann::json client(const std::string &args)
    {
        return runClient("NODE_PATH='" + std::string(ONVIF_NODE_MODULES) + "' node '" +
                         NODE_ONVIF_CLIENT + "' " + std::to_string(httpPort) +
                         " operator 'correct horse' " + args);
    }
};

TEST_F(NodeOnvif, ConnectsAndReadsProfilesStreamsNodesConfigurationsAndStatus)
{
    const auto connected = client("connect");
    expectOk(connected, "connect");
    const auto &info = connected["result"];
    EXPECT_EQ(info["profiles"], nlohmann::json::array({"profile_1", "profile_2"}));
    EXPECT_TRUE(info["ptz"]);
    // The stream over UDP and RTSP from the one address; HTTP refused.
    EXPECT_EQ(info["stream"]["udp"], "rtsp://encoder.example/ch1");
    EXPECT_EQ(info["stream"]["rtsp"], "rtsp://encoder.example/ch1");
    EXPECT_EQ(info["stream"]["http"], "");

    const auto nodes = client("nodes");
    expectOk(nodes, "nodes");
    ASSERT_EQ(nodes["result"]["PTZNode"].size(), 2u) << nodes.dump();
    EXPECT_EQ(nodes["result"]["PTZNode"][1]["$"]["token"], "node_2");
    EXPECT_EQ(nodes["result"]["PTZNode"][0]["HomeSupported"], "false");
    const auto configurations = client("configurations");
    expectOk(configurations, "configurations");
    ASSERT_EQ(configurations["result"]["PTZConfiguration"].size(), 2u) << configurations.dump();
    EXPECT_EQ(configurations["result"]["PTZConfiguration"][0]["NodeToken"], "node_1");
    const auto status = client("status");
    expectOk(status, "status");
    EXPECT_EQ(status["result"], (nlohmann::json{{"PanTilt", "IDLE"}, {"Zoom", "IDLE"}}));
}

TEST_F(NodeOnvif, MovesStopsAndHearsThereIsNoHome)
{
    expectOk(client("move 1 0 0 3"), "move");
    expectTelegram(kRightTop1, "the move");
    EXPECT_EQ(client("status")["result"]["PanTilt"], "MOVING");
    expectOk(client("stop"), "stop");
    // Refreshes of the move may come first on a slow machine.
    std::optional<Telegram> stop;
    while ((stop = telegram()) && stop->bytes == kRightTop1) {
    }
    ASSERT_TRUE(stop) << log();
    EXPECT_EQ(stop->bytes, kPanTiltStop1);
    const auto home = client("home");
    EXPECT_FALSE(home["ok"]);
    EXPECT_NE(home.value("error", "").find("no home position"), std::string::npos) << home.dump();
}

} // namespace
