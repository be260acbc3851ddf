// The tools behind a real serial device server: Debian's ser2net on
// loopback, with its own configuration on a free port and a pseudo-terminal
// on its serial side, which this test reads and writes as the camera.
// ptzhost reaches it by raw TCP and by RFC 2217; ptzmon listens through it.
#include <sys/stat.h>

#include <cstdio>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "asio.h"
#include "pseudo_terminal.h"
#include "scratch_dir.h"
#include "tool_process.h"

namespace ptztools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ToolProcess;

const std::string host = PTZHOST;
const std::string monitor = PTZMON;
const std::string driver = DRIVER;
const std::string kSer2net = "/usr/sbin/ser2net";

// The bytes of every telegram in ptzhost's --json report, in order.
std::string telegramBytes(const std::string &report)
{
    std::string bytes;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object() || j.value("event", "") != "telegram")
            continue;
        std::istringstream hex(j["hex"].get<std::string>());
        for (std::string byte; hex >> byte;)
            bytes += static_cast<char>(std::stoi(byte, nullptr, 16));
    }
    return bytes;
}

class Ser2net : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kSer2net)) {
            if (const char *ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true")
                FAIL() << kSer2net << " is missing (apt-get install ser2net)";
            GTEST_SKIP() << kSer2net << " is missing (apt-get install ser2net): skipped";
        }
        ::signal(SIGPIPE, SIG_IGN);
        // The line starts at another speed than the camera's.
        camera_ = std::make_unique<PseudoTerminal>(io_, parseLineSettings("19200,8N1"));
        camera_->start({[this](std::string_view b) {
                            std::lock_guard<std::mutex> hold(lock_);
                            line_ += b;
                        },
                        [](const auto &) {}});
        // The camera's side is read all the time, on a thread of its own: a
        // server closing its port throws away what its port has not passed
        // on yet, on a loaded machine too.
        reader_ = std::thread([this] { io_.run(); });
    }
    void TearDown() override
    {
        work_.reset();
        io_.stop();
        if (reader_.joinable())
            reader_.join();
        stopServer();
    }

    std::string path(const std::string &name) const { return scratch_.path(name); }
    std::string read(const std::string &name) const { return scratch_.read(name); }
    void pump() { std::this_thread::sleep_for(20ms); }
    std::string line()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return line_;
    }
    void clearLine()
    {
        std::lock_guard<std::mutex> hold(lock_);
        line_.clear();
    }
    bool eventually(const std::function<bool()> &condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pump();
        }
        return true;
    }

    // Whether something listens on this loopback port (/proc/net/tcp): a
    // test connection would take ser2net's one connection for a moment.
    static bool listening(int port)
    {
        std::ifstream table("/proc/net/tcp");
        char wanted[32];
        std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (local == wanted && state == "0A")
                return true;
        }
        return false;
    }

    // Starts ser2net serving the pseudo-terminal on a free loopback port:
    // `accepter` is "tcp" or "telnet(rfc2217),tcp", `speed` its own line
    // settings for the port ("9600n81"). Returns the port.
    int startServer(const std::string &accepter, const std::string &speed)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            int port = 0;
            {
                asio::ip::tcp::acceptor probe(io_, {asio::ip::make_address("127.0.0.1"), 0});
                port = probe.local_endpoint().port();
            }
            std::ofstream(path("ser2net.yaml"))
                << "connection: &camera\n"
                << "  accepter: " << accepter << ",127.0.0.1," << port << "\n"
                << "  connector: serialdev," << camera_->terminalPath() << "," << speed
                << ",local\n";
            server_ = std::make_unique<ToolProcess>(
                std::vector<std::string>{kSer2net, "-n", "-u", "-P", path("ser2net.pid"), "-c",
                                         path("ser2net.yaml")},
                testing::ToolStreams{.input = "/dev/null",
                                     .output = path("ser2net.log"),
                                     .errors = path("ser2net.log")});
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (std::chrono::steady_clock::now() < deadline) {
                if (listening(port))
                    return port;
                if (server_->wait(nullptr, 0s))
                    break; // it could not bind: another port
                std::this_thread::sleep_for(50ms);
            }
            stopServer();
        }
        return 0;
    }
    void stopServer()
    {
        if (server_) {
            server_->signal(SIGTERM);
            server_->wait();
        }
        server_.reset();
    }

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_{io_.get_executor()};
    std::thread reader_;
    std::mutex lock_;
    std::unique_ptr<PseudoTerminal> camera_;
    std::string line_;
    testing::ScratchDir scratch_{"ptz_ser2net"};
    std::unique_ptr<ToolProcess> server_;
};

const std::string kScript = "camera 7\nmove 1201 -47 0\nmove 0 0 3\nexec 19 -5\n"
                            "event OPEN_CLOSE_MENU\nevent SOUTH\nevent OPEN_CLOSE_MENU\n";

struct PathCase {
    const char *accepter;
    const char *scheme;
    const char *serverSpeed; // what the server's own configuration sets
};

TEST_F(Ser2net, TheHostsBytesReachTheSerialSideExactlyByRawTcpAndByRfc2217)
{
    const PathCase cases[]{{"tcp", "tcp", "9600n81"},
                           {"telnet(rfc2217),tcp", "rfc2217", "19200n81"}};
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.scheme);
        clearLine();
        const int port = startServer(c.accepter, c.serverSpeed);
        ASSERT_NE(port, 0) << read("ser2net.log");
        ToolProcess h({host, "--json", "--port",
                       std::string(c.scheme) + ":127.0.0.1:" + std::to_string(port), driver},
                      path("stdout"), path("stderr"));
        h.write(kScript);
        // While the host is connected, the server's port carries the
        // camera's line settings: set by the host over RFC 2217, although
        // the server's own configuration says 19200.
        ASSERT_TRUE(eventually([&] { return line().size() >= 26; })) << read("stderr");
        EXPECT_EQ(camera_->settings(), parseLineSettings("9600,8N1"));
        h.closeInput();
        EXPECT_EQ(h.wait([&] { pump(); }), 0) << read("stderr");
        const std::string sent = telegramBytes(read("stdout"));
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(eventually([&] { return line().size() >= sent.size(); }))
            << read("ser2net.log") << read("stderr") << read("stdout");
        EXPECT_EQ(line(), sent) << "the line carries exactly the host's telegrams, stops included";
        stopServer();
    }
}

TEST_F(Ser2net, TheMonitorHearsTheLineThroughTheServer)
{
    const int port = startServer("telnet(rfc2217),tcp", "19200n81");
    ASSERT_NE(port, 0) << read("ser2net.log");
    ToolProcess m({monitor, "--json", "--port", "rfc2217:127.0.0.1:" + std::to_string(port)},
                  path("stdout"), path("stderr"));
    // Once the monitor has set the line, the camera side speaks: a
    // telegram, then noise with 0xFF in it, which telnet doubles on the way.
    ASSERT_TRUE(eventually([&] { return camera_->settings().baud == 9600; })) << read("stderr");
    camera_->write(std::string("\x02"
                               "AD01;GC7:0021944\x03"
                               "\xFF\x01",
                               20));
    EXPECT_TRUE(eventually([&] { return read("stdout").find("FF 01") != std::string::npos; }))
        << read("stdout") << read("stderr");
    m.signal(SIGTERM);
    EXPECT_EQ(m.wait([&] { pump(); }), 143) << read("stderr");
    const std::string out = read("stdout");
    EXPECT_NE(out.find("\"meaning\":\"menu key SOUTH\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"hex\":\"FF 01\""), std::string::npos) << "0xFF once, as on the line";
}

} // namespace
} // namespace ptztools
