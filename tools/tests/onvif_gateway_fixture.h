// The whole gateway for the tests that drive it with real ONVIF clients:
// ptzonvif on a pseudo-terminal that the test reads, cameras 1 and 2, user
// "operator" with the password "correct horse" (unless a test sets
// another), and the telegrams this driver sends for the moves the tests
// make, byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "asio.h"
#include "pseudo_terminal.h"
#include "scratch_dir.h"
#include "tool_process.h"

namespace ptzonvif::gateway_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The telegrams this driver sends for the moves the tests make.
inline std::string frame(const std::string &inner) { return "\x02" + inner + "\x03"; }
inline const std::string kRightTop1 = frame("AD01;GCF:202136C:2022F00");     // pan right, step 15
inline const std::string kLeftTop1 = frame("AD01;GCF:2021368:2022F00");      // pan left, step 15
inline const std::string kRightSlowest1 = frame("AD01;GCF:202136C:2022000"); // pan right, step 0
inline const std::string kPanTiltStop1 = frame("AD01;GCF:2021364:2022000");
inline const std::string kZoomIn1 = frame("AD01;GC7:2021228");
inline const std::string kZoomFocusStop1 = frame("AD01;GC7:2021224");
inline const std::string kTiltDownTop2 =
    frame("AD02;GCF:202136E:20220F0");                                     // tilt negative, step 15
inline const std::string kRightUpTop2 = frame("AD02;GCF:202136B:2022FF0"); // pan and tilt positive
inline const std::string kPanTiltStop2 = frame("AD02;GCF:2021364:2022000");
inline const std::string kZoomFocusStop2 = frame("AD02;GC7:2021224");
inline const std::string kRightSlowest2 = frame("AD02;GCF:202136C:2022000");

// What a stop puts on the line for a camera believed idle: the slowest pan
// step for one telegram, its pan/tilt stop, and the lens stop.
inline std::vector<std::string> promisedStop(int camera)
{
    return camera == 1 ? std::vector<std::string>{kRightSlowest1, kPanTiltStop1, kZoomFocusStop1}
                       : std::vector<std::string>{kRightSlowest2, kPanTiltStop2, kZoomFocusStop2};
}

inline bool underCi()
{
    const char *ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

struct Telegram {
    std::string bytes;
    Clock::time_point at;
};

// The gateway on a pseudo-terminal; `startGateway` in a test's SetUp.
class GatewayOnPty : public ::testing::Test {
protected:
    ptztools::testing::ScratchDir scratch{"ptzonvif-test"};
    fs::path dir;
    boost::asio::io_context io;
    std::unique_ptr<ptztools::PseudoTerminal> line;
    std::unique_ptr<ptztools::testing::ToolProcess> gateway;
    int httpPort = 0;
    int discoveryPort = 0;
    std::string pending;                     // bytes read from the line, not yet a whole telegram
    std::vector<std::string> startTelegrams; // what the gateway sent before it listened
    std::string password = "correct horse";  // the user's, written to the password file

    // Starts the gateway with `extra` options and waits until it listens.
    void startGateway(const std::vector<std::string> &extra = {})
    {
        dir = scratch.dir();
        {
            std::ofstream(dir / "password") << password << "\n";
        }
        fs::permissions(dir / "password", fs::perms::owner_read | fs::perms::owner_write);
        line = std::make_unique<ptztools::PseudoTerminal>(io, ptztools::LineSettings{});
        line->start({[this](std::string_view bytes) { pending.append(bytes); },
                     [](const std::optional<std::string> &) {}});
        std::vector<std::string> argv{PTZONVIF,
                                      "--port",
                                      line->terminalPath(),
                                      "--camera",
                                      "1",
                                      "--camera",
                                      "2",
                                      "--listen",
                                      "127.0.0.1:0",
                                      "--user",
                                      "operator",
                                      "--password-file",
                                      (dir / "password").string(),
                                      "--max-move-ms",
                                      "5000",
                                      "--discovery",
                                      "--discovery-port",
                                      "0"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(DRIVER);
        gateway = std::make_unique<ptztools::testing::ToolProcess>(
            argv, ptztools::testing::ToolStreams{.errors = (dir / "gateway.log").string()});
        for (;;) {
            const auto text = gateway->row(60s);
            ASSERT_TRUE(text) << "the gateway did not start:\n" << log();
            std::smatch m;
            if (std::regex_search(*text, m, std::regex("^discovery on udp port ([0-9]+)$")))
                discoveryPort = std::stoi(m[1]);
            if (std::regex_search(*text, m,
                                  std::regex("^listening on https?://127.0.0.1:([0-9]+)/"))) {
                httpPort = std::stoi(m[1]);
                break;
            }
        }
        // The stops the gateway puts on the line at its start, one promised
        // stop for each camera.
        for (int i = 0; i < 6; ++i)
            if (const auto t = telegram(10s))
                startTelegrams.push_back(t->bytes);
    }

    void TearDown() override
    {
        if (gateway) {
            gateway->signal(SIGTERM);
            gateway->wait();
        }
    }

    std::string log() const
    {
        std::ifstream in(dir / "gateway.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The next telegram on the line, waiting up to `limit`.
    std::optional<Telegram> telegram(std::chrono::milliseconds limit = 20s)
    {
        const auto end = Clock::now() + limit;
        for (;;) {
            const auto etx = pending.find('\x03');
            if (etx != std::string::npos) {
                Telegram t{pending.substr(0, etx + 1), Clock::now()};
                pending.erase(0, etx + 1);
                return t;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left <= 0ms)
                return std::nullopt;
            if (io.stopped())
                io.restart();
            io.run_one_for(std::min(left, std::chrono::milliseconds(200)));
        }
    }

    void expectTelegram(const std::string &expected, const char *what)
    {
        const auto t = telegram();
        ASSERT_TRUE(t) << what << ": nothing arrived\n" << log();
        EXPECT_EQ(t->bytes, expected) << what << "\n" << log();
    }

    // Runs a client's command line, which prints one JSON line.
    nlohmann::json runClient(const std::string &command)
    {
        const std::string out =
            ptztools::testing::runTool(ptztools::testing::shellCommand(command), {}).output;
        try {
            return nlohmann::json::parse(out);
        } catch (const std::exception &) {
            ADD_FAILURE() << command << "\nprinted: " << out << "\n" << log();
            return nlohmann::json{{"ok", false}, {"failed", "no answer"}};
        }
    }

    void expectOk(const nlohmann::json &reply, const char *what)
    {
        EXPECT_TRUE(reply.value("ok", false)) << what << ": " << reply.dump() << "\n" << log();
    }
};
} // namespace ptzonvif::gateway_test
