// The whole gateway: ptzonvif on a pseudo-terminal that the test reads,
// driven by the npm "onvif" client (installed into the build tree by the
// test set-up). Every telegram is checked byte for byte.
#include <gtest/gtest.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <thread>

#include "asio.h"
#include "loopback_server.h"
#include "onvif_gateway_fixture.h"
#include "onvif_test_support.h"

namespace {

using namespace ptzonvif::gateway_test;

// The gateway driven by the npm "onvif" client.
class OnvifGateway : public GatewayOnPty {
protected:
    void SetUp() override
    {
        if (!fs::exists(fs::path(ONVIF_NODE_MODULES) / "onvif" / "package.json")) {
            if (underCi())
                FAIL() << "the npm onvif client is not installed in " << ONVIF_NODE_MODULES;
            GTEST_SKIP() << "no npm onvif client (needs node and npm)";
        }
        startGateway();
    }

    nlohmann::json client(const std::string &args, const std::string &password = "correct horse")
    {
        const std::string command = "NODE_PATH='" + std::string(ONVIF_NODE_MODULES) + "' node '" +
                                    ONVIF_CLIENT + "' " + std::to_string(httpPort) + " operator '" +
                                    password + "' " + args;
        return runClient(command);
    }
};

TEST_F(OnvifGateway, TheClientSeesTwoCamerasWithContinuousMovesOnly)
{
    const auto connected = client("connect");
    expectOk(connected, "connect");
    EXPECT_EQ(connected["result"]["profiles"], nlohmann::json::array({"profile_1", "profile_2"}));
    EXPECT_EQ(connected["result"]["ptz"], nlohmann::json::array({"ptz_1", "ptz_2"}));
    // This client keeps only the first node of GetNodes.
    EXPECT_EQ(client("nodes")["result"][0], "node_1");
    EXPECT_EQ(client("configurations")["result"], nlohmann::json::array({"ptz_1", "ptz_2"}));
    const auto options = client("options ptz_2");
    expectOk(options, "options");
    EXPECT_EQ(options["result"]["x"]["max"], 1);
    EXPECT_EQ(options["result"]["zoom"]["min"], -1);
    const auto absolute = client("absolute profile_1");
    EXPECT_FALSE(absolute["ok"]);
    EXPECT_NE(absolute.value("error", "").find("Optional Action Not Implemented"),
              std::string::npos);
    // Presets: the driver accepts its preset commands and sends nothing, so
    // the gateway offers none and does none as if done.
    EXPECT_EQ(client("presets profile_1")["result"].size(), 0u);
    for (const char *request : {"goto profile_1 1", "set profile_2 Gate"}) {
        const auto refused = client(request);
        EXPECT_FALSE(refused["ok"]) << request;
        EXPECT_NE(refused.value("error", "").find("this device keeps no presets"),
                  std::string::npos)
            << refused.dump();
    }
}

TEST_F(OnvifGateway, FullSpeedIsTheTopStepRefreshedUntilTheTimeoutStopsIt)
{
    // Times are taken before the request: a reader that sees the move late
    // must not make the stop look early.
    const auto asked = Clock::now();
    expectOk(client("move profile_1 1 0 0 3200"), "move");
    const auto first = telegram();
    ASSERT_TRUE(first) << log();
    EXPECT_EQ(first->bytes, kRightTop1);
    EXPECT_EQ(client("status profile_1")["result"]["panTilt"], "MOVING");
    // Refreshes of the same telegram at the timer interval, then the stop.
    std::vector<Clock::time_point> refreshes;
    std::optional<Telegram> next;
    while ((next = telegram()) && next->bytes == kRightTop1)
        refreshes.push_back(next->at);
    ASSERT_TRUE(next) << "no stop arrived\n" << log();
    EXPECT_EQ(next->bytes, kPanTiltStop1);
    // At 1.5 s and 3 s; a loop that fell behind may have seen the timeout first.
    ASSERT_GE(refreshes.size(), 1u);
    EXPECT_LE(refreshes.size(), 2u);
    EXPECT_GE(refreshes.front() - asked, 1500ms);
    EXPECT_GE(next->at - asked, 3200ms);
    EXPECT_EQ(client("status profile_1")["result"]["panTilt"], "IDLE");
}

TEST_F(OnvifGateway, AMoveWithoutTimeoutStopsAfterTheLongestMove)
{
    const auto asked = Clock::now();
    expectOk(client("move profile_1 0 0 1"), "zoom in");
    const auto first = telegram();
    ASSERT_TRUE(first) << log();
    EXPECT_EQ(first->bytes, kZoomIn1);
    std::optional<Telegram> next;
    while ((next = telegram()) && next->bytes == kZoomIn1) {
    }
    ASSERT_TRUE(next) << log();
    EXPECT_EQ(next->bytes, kZoomFocusStop1);
    EXPECT_GE(next->at - asked, 5000ms); // --max-move-ms
}

TEST_F(OnvifGateway, AWrongPasswordAndAReplayedRequestMoveNothing)
{
    const auto refused = client("move profile_1 1 0 0", "wrong horse");
    EXPECT_FALSE(refused["ok"]);
    EXPECT_NE(refused.value("error", "").find("Sender not Authorized"), std::string::npos);
    const auto replay = client("replay profile_1");
    expectOk(replay, "replay");
    EXPECT_EQ(replay["result"]["status"], 400);
    EXPECT_TRUE(replay["result"]["notAuthorized"]);
    // A last move marks the end: between it and the replay's own move and
    // stop nothing else reached the line.
    expectOk(client("move profile_1 0.001 0 0"), "marker");
    expectTelegram(kLeftTop1, "the replay's move");
    expectTelegram(kPanTiltStop1, "the replay's stop");
    expectTelegram(kZoomFocusStop1, "the replay's stop, the zoom believed idle");
    expectTelegram(kRightSlowest1, "the marker move, slowest step");
    EXPECT_NE(log().find("refused ContinuousMove from 127.0.0.1"), std::string::npos);
    EXPECT_EQ(log().find("horse"), std::string::npos); // no password in the log
}

// A stop is a promise: at the gateway's start and for a camera it believes
// idle, the stop reaches the line through the driver (the slowest step for
// one telegram, then its stop, and the lens stop).
TEST_F(OnvifGateway, TheStartAndAStopToAnIdleCameraPutAStopOnTheLine)
{
    std::vector<std::string> expected = promisedStop(1);
    const std::vector<std::string> second = promisedStop(2);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(startTelegrams, expected) << log();
    expectOk(client("stop profile_2"), "stop camera 2");
    for (const std::string &bytes : promisedStop(2))
        expectTelegram(bytes, "stop to an idle camera");
    // Moving, the stop is the plain one, and the zoom believed idle gets the
    // lens stop.
    expectOk(client("move profile_1 -1 0 0"), "camera 1 left");
    expectTelegram(kLeftTop1, "camera 1 left");
    expectOk(client("stop profile_1"), "stop camera 1");
    std::optional<Telegram> stop;
    while ((stop = telegram()) && stop->bytes == kLeftTop1) {
    }
    ASSERT_TRUE(stop) << log();
    EXPECT_EQ(stop->bytes, kPanTiltStop1);
    expectTelegram(kZoomFocusStop1, "the lens stop");
}

TEST_F(OnvifGateway, TwoCamerasOnOneLineEachThroughItsOwnProfile)
{
    expectOk(client("move profile_2 0 -1 0"), "camera 2 down");
    expectTelegram(kTiltDownTop2, "camera 2 down");
    expectOk(client("move profile_1 -1 0 0"), "camera 1 left");
    // A refresh of camera 2 may come first on a slow machine.
    std::optional<Telegram> left;
    while ((left = telegram()) && left->bytes == kTiltDownTop2) {
    }
    ASSERT_TRUE(left) << log();
    EXPECT_EQ(left->bytes, kLeftTop1) << "camera 1 left";
    expectOk(client("stop profile_2"), "stop camera 2");
    // Refreshes of either camera may come first on a slow machine.
    std::optional<Telegram> stop;
    while ((stop = telegram()) && (stop->bytes == kLeftTop1 || stop->bytes == kTiltDownTop2)) {
    }
    ASSERT_TRUE(stop) << log();
    EXPECT_EQ(stop->bytes, kPanTiltStop2);
    EXPECT_EQ(client("status profile_1")["result"]["panTilt"], "MOVING");
    EXPECT_EQ(client("status profile_2")["result"]["panTilt"], "IDLE");
}

TEST_F(OnvifGateway, SigtermWhileMovingStopsEveryCameraFirst)
{
    expectOk(client("move profile_2 1 1 0"), "move");
    expectTelegram(kRightUpTop2, "move");
    gateway->signal(SIGTERM);
    // The tools' one stop policy: pan, tilt and zoom of every camera that
    // moved (camera 2), the focus of every camera that focused (none);
    // camera 1 did neither and is left alone.
    expectTelegram(kPanTiltStop2, "pan/tilt stop, camera 2");
    EXPECT_EQ(gateway->wait(), 128 + SIGTERM);
}

TEST_F(OnvifGateway, MalformedRequestsAndTheBodyLimitLeaveItServing)
{
    namespace http = boost::beast::http;
    boost::asio::io_context io;
    auto post = [&](const std::string &path, std::string body) {
        boost::asio::ip::tcp::socket socket(io);
        socket.connect(
            {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(httpPort)});
        http::request<http::string_body> request{http::verb::post, path, 11};
        request.set(http::field::host, "127.0.0.1");
        request.body() = std::move(body);
        request.prepare_payload();
        http::write(socket, request);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        boost::system::error_code error;
        http::read(socket, buffer, response, error);
        // Beast's read parses into the response and moves it back when done,
        // also on an error: the analyser follows only the first move.
        return response; // NOLINT(clang-analyzer-cplusplus.Move)
    };
    const std::string time =
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
        "<GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>"
        "</s:Body></s:Envelope>";
    struct Case {
        std::string path, body;
        unsigned status;
        std::string inBody;
    } cases[] = {
        {"/onvif/device_service", time.substr(0, 90), 400, "ter:WellFormed"},
        {"/onvif/device_service", "<!DOCTYPE lol [<!ENTITY a \"aaaa\">]><x>&a;</x>", 400,
         "ter:WellFormed"},
        {"/onvif/device_service", time + std::string(65 * 1024, ' '), 413, ""},
        {"/other", time, 404, ""},
        {"/onvif/other", time, 200, "GetSystemDateAndTimeResponse"},
        {"/onvif/device_service", time, 200, "GetSystemDateAndTimeResponse"},
    };
    for (const Case &c : cases) {
        const auto response = post(c.path, c.body);
        EXPECT_EQ(response.result_int(), c.status) << c.body.substr(0, 80);
        EXPECT_NE(response.body().find(c.inBody), std::string::npos) << response.body();
    }
    EXPECT_FALSE(gateway->wait(nullptr, 0s)) << "the gateway ended\n" << log();
}

TEST_F(OnvifGateway, DiscoveryAnswersAProbeWithTheDeviceAddress)
{
    ASSERT_GT(discoveryPort, 0) << log();
    boost::asio::io_context io;
    boost::asio::ip::udp::socket socket(
        io, boost::asio::ip::udp::endpoint(boost::asio::ip::udp::v4(), 0));
    const std::string probe =
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
        "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
        "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\"><s:Header>"
        "<a:MessageID>urn:uuid:0a6dc791-2be6-4991-9af1-454778a1917a</a:MessageID>"
        "<a:To s:mustUnderstand=\"1\">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
        "<a:Action s:mustUnderstand=\"1\">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe"
        "</a:Action></s:Header><s:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types>"
        "</d:Probe></s:Body></s:Envelope>";
    socket.send_to(boost::asio::buffer(probe), {boost::asio::ip::make_address("127.0.0.1"),
                                                static_cast<unsigned short>(discoveryPort)});
    pollfd fd{socket.native_handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, 20000), 1) << "no answer\n" << log();
    std::string reply(65536, '\0');
    reply.resize(socket.receive(boost::asio::buffer(reply)));
    EXPECT_NE(reply.find("ProbeMatches"), std::string::npos) << reply;
    EXPECT_NE(
        reply.find("<a:RelatesTo>urn:uuid:0a6dc791-2be6-4991-9af1-454778a1917a</a:RelatesTo>"),
        std::string::npos)
        << reply;
    EXPECT_NE(reply.find("http://127.0.0.1:" + std::to_string(httpPort) + "/onvif/device_service"),
              std::string::npos)
        << reply;
}

} // namespace

namespace {

TEST(OnvifGatewayCli, RefusesUnsafeOrBrokenSetUpsBeforeTouchingTheLine)
{
    const ptztools::testing::ScratchDir scratch("ptzonvif-cli");
    const fs::path &dir = scratch.dir();
    auto write = [&](const char *name, const char *text, fs::perms perms) {
        std::ofstream(dir / name) << text;
        fs::permissions(dir / name, perms);
        return (dir / name).string();
    };
    const auto owner = fs::perms::owner_read | fs::perms::owner_write;
    const std::string good = write("good", "pw\n", owner);
    const std::string shared = write("shared", "pw\n", owner | fs::perms::group_read);
    const std::string world = write("world", "pw\n", owner | fs::perms::others_read);
    const std::string empty = write("empty", "\nsecond line\n", owner);
    // A calibration with a misspelt key, given directly and by the
    // configuration file's key.
    const std::string calibration = write("dome.toml", "[camera.1]\nzoom_second = 4\n", owner);
    const std::string config =
        write("gateway.toml", ("calibration = \"" + calibration + "\"\n").c_str(), owner);
    boost::asio::io_context io;
    ptztools::PseudoTerminal line{io, ptztools::LineSettings{}};
    std::string received;
    line.start({[&](std::string_view bytes) { received.append(bytes); },
                [](const std::optional<std::string> &) {}});
    const std::string port = line.terminalPath();
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"--password-file", shared}, "is open to its group or to others"},
        {{"--password-file", world}, "is open to its group or to others"},
        {{"--password-file", empty}, "holds no password"},
        {{"--password-file", (dir / "missing").string()}, "cannot open the password file"},
        {{}, "--password-file is required"},
        {{"--password-file", good, "--password", "pw"}, "--password"},
        {{"--password-file", good, "--listen", "example.com:80"}, "is not an IP address"},
        {{"--password-file", good, "--listen", "127.0.0.1:99999"}, "is not a port number"},
        {{"--password-file", good, "--stream-uri", "3=rtsp://x/"}, "for a camera N"},
        {{"--password-file", good, "--stream-uri", "1=http://x/"}, "rtsp://"},
        {{"--password-file", good, "--camera", "1", "--camera", "1"}, "each camera once"},
        {{"--password-file", good, "--user", ""}, "must not be empty"},
        {{"--password-file", good, "--calibration", calibration},
         "dome.toml:2: camera.1: unknown key zoom_second"},
        {{"--password-file", good, "--config", config},
         "dome.toml:2: camera.1: unknown key zoom_second"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv{PTZONVIF, "--port", port};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        if (std::find(c.args.begin(), c.args.end(), "--user") == c.args.end())
            argv.insert(argv.end(), {"--user", "operator"});
        if (std::find(c.args.begin(), c.args.end(), "--listen") == c.args.end())
            argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
        argv.push_back(DRIVER);
        ptztools::testing::ToolProcess p(argv, {.errors = (dir / "err").string()});
        EXPECT_EQ(p.wait(), 2) << c.message;
        std::ifstream in(dir / "err");
        const std::string err{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(err.find("pw\n"), std::string::npos);
    }
    // Nothing reached the line.
    io.run_for(std::chrono::milliseconds(200));
    EXPECT_EQ(received, "");
}

} // namespace

namespace {

// One SOAP request to the gateway's PTZ service, signed for "operator".
boost::beast::http::response<boost::beast::http::string_body>
ptzRequest(int httpPort, const std::string &password, const std::string &operation)
{
    namespace http = boost::beast::http;
    static int nonce = 0;
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket client(io);
    client.connect(
        {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(httpPort)});
    http::request<http::string_body> request{http::verb::post, "/onvif/ptz_service", 11};
    request.set(http::field::host, "127.0.0.1");
    request.body() = ptzonvif::testing::envelope(
        ptzonvif::testing::securityHeader(
            "operator", password, "tcp-nonce-" + std::to_string(++nonce),
            ptzonvif::testing::isoCreated(std::chrono::system_clock::now())),
        operation);
    request.prepare_payload();
    http::write(client, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(client, buffer, response);
    return response;
}

const std::string kMoveRight1 =
    "<ContinuousMove xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>profile_1"
    "</ProfileToken><Velocity><PanTilt x=\"1\" y=\"0\" "
    "xmlns=\"http://www.onvif.org/ver10/schema\"/></Velocity></ContinuousMove>";
const std::string kStatus1 = "<GetStatus xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\">"
                             "<ProfileToken>profile_1</ProfileToken></GetStatus>";

// The line behind a serial device server (raw TCP): the telegrams arrive
// there. A server that closes the connection and refuses the next ones
// leaves the gateway serving: moves get a fault and GetStatus says the line
// is down; once the server is back, the gateway reconnects and the camera
// that moved gets its stop before anything else.
TEST(OnvifGatewayTcp, ALineOverTcpThatDropsComesBackWithTheStopsFirst)
{
    const ptztools::testing::ScratchDir scratch("ptzonvif-tcp");
    const fs::path &dir = scratch.dir();
    std::ofstream(dir / "password") << "pw\n";
    fs::permissions(dir / "password", fs::perms::owner_read | fs::perms::owner_write);
    const auto err = [&] {
        std::ifstream in(dir / "err");
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };

    boost::asio::io_context io;
    ptztools::testing::LoopbackServer server(io);
    ptztools::testing::ToolProcess gateway(
        {PTZONVIF, "--port", "tcp:127.0.0.1:" + std::to_string(server.port()), "--user", "operator",
         "--password-file", (dir / "password").string(), "--listen", "127.0.0.1:0", DRIVER},
        {.errors = (dir / "err").string()});
    ASSERT_TRUE(server.accept());
    int httpPort = 0;
    while (const auto text = gateway.row(60s)) {
        std::smatch m;
        if (std::regex_search(*text, m, std::regex("^listening on http://127.0.0.1:([0-9]+)/"))) {
            httpPort = std::stoi(m[1]);
            break;
        }
    }
    ASSERT_GT(httpPort, 0);

    EXPECT_EQ(ptzRequest(httpPort, "pw", kMoveRight1).result_int(), 200u);
    // The stop of the gateway's start, then the move.
    std::vector<std::string> expected = promisedStop(1);
    expected.push_back(kRightTop1);
    for (const std::string &bytes : expected)
        EXPECT_EQ(server.telegram(), bytes) << err();

    server.goAway();
    // Until the gateway has noticed; then it says so to every client.
    std::string status;
    for (const auto end = Clock::now() + 60s; Clock::now() < end;) {
        status = ptzRequest(httpPort, "pw", kStatus1).body();
        if (status.find("UNKNOWN") != std::string::npos)
            break;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_NE(status.find("<tt:MoveStatus><tt:PanTilt>UNKNOWN</tt:PanTilt><tt:Zoom>UNKNOWN"
                          "</tt:Zoom></tt:MoveStatus><tt:Error>the line to the cameras is down "
                          "(tcp:127.0.0.1:" +
                          std::to_string(server.port()) +
                          ": the connection was closed by the other end)</tt:Error>"),
              std::string::npos)
        << status << err();
    const auto refused = ptzRequest(httpPort, "pw", kMoveRight1);
    EXPECT_EQ(refused.result_int(), 500u);
    EXPECT_NE(refused.body().find("the line to the cameras is down"), std::string::npos)
        << refused.body();

    server.comeBack();
    ASSERT_TRUE(server.accept()) << err();
    // The camera that moved gets its stop first (the gateway, having
    // stopped it on the session when the line went, believes it idle: the
    // promised stop).
    for (const std::string &bytes : promisedStop(1))
        EXPECT_EQ(server.telegram(), bytes) << err();
    for (const auto end = Clock::now() + 60s; Clock::now() < end;) {
        status = ptzRequest(httpPort, "pw", kStatus1).body();
        if (status.find("UNKNOWN") == std::string::npos)
            break;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_NE(status.find("<tt:PanTilt>IDLE</tt:PanTilt>"), std::string::npos) << status;
    EXPECT_EQ(status.find("<tt:Error>"), std::string::npos) << status;
    EXPECT_EQ(ptzRequest(httpPort, "pw", kMoveRight1).result_int(), 200u);
    EXPECT_EQ(server.telegram(), kRightTop1) << err();

    gateway.signal(SIGTERM);
    std::optional<std::string> stop;
    while ((stop = server.telegram()) && stop == kRightTop1) { // refreshes may come first
    }
    EXPECT_EQ(stop, kPanTiltStop1) << err();
    EXPECT_EQ(gateway.wait(), 128 + SIGTERM);
    const std::string log = err();
    EXPECT_NE(log.find("the line is lost: tcp:127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find("is back: every camera that moved gets its stop first"), std::string::npos)
        << log;
    EXPECT_NE(log.find("stopping every camera"), std::string::npos) << log;
}

} // namespace
