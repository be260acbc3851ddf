// ptzhost's script mode and ptzonvif on a paced line (a serial device
// server on loopback that passes the bytes on at 9600 8N1, paced_line.h),
// loaded beyond what the line carries: a stop still finds at most about one
// telegram ahead of it in the server, where every telegram asked before it
// used to wait. Bounds come from the line's own stamps, not from a clock.
#include <gtest/gtest.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "asio.h"
#include "onvif_test_support.h"
#include "paced_line.h"
#include "scratch_dir.h"
#include "tool_process.h"

namespace ptztools {
namespace {

using namespace std::chrono_literals;
using testing::PacedLine;
using testing::ToolProcess;

// The first telegram `bytes` on the line from telegram `from` on, once it
// has come.
std::optional<std::size_t> find(const PacedLine &line, const std::string &bytes,
                                std::size_t from = 0)
{
    std::optional<std::size_t> at;
    line.waitFor([&](const std::vector<PacedLine::Telegram> &t) {
        for (std::size_t i = from; i < t.size(); ++i)
            if (t[i].bytes == bytes)
                return (at = i).has_value();
        return false;
    });
    return at;
}

TEST(PacedLineTools, PtzhostsStopFindsAboutOneTelegramAheadWith99CamerasMoving)
{
    testing::ScratchDir scratch("paced-ptzhost");
    std::string script;
    for (int c = 1; c <= 99; ++c)
        script += "camera " + std::to_string(c) + "\nmove 1201 0 0\n";
    script += "wait 2000\ncamera 50\nmove 0 0 0\nwait 300\n";
    {
        std::ofstream(scratch.dir() / "load.ptz") << script;
    }
    PacedLine line;
    ToolProcess host(
        {PTZHOST, "--port", line.portSpec(), DRIVER, (scratch.dir() / "load.ptz").string()},
        {.output = (scratch.dir() / "out").string(), .errors = (scratch.dir() / "err").string()});
    const auto status = host.wait(nullptr, 120s);
    ASSERT_TRUE(status.has_value()) << "ptzhost did not end";
    EXPECT_EQ(*status, 0);
    const auto stop = find(line, testing::panTiltStop(50));
    ASSERT_TRUE(stop) << "camera 50's stop never came";
    const auto telegrams = line.telegrams();
    EXPECT_LE(PacedLine::waitingAhead(telegrams, *stop), 2u);
    // The way out stops the 98 others, and the overload was told once.
    std::size_t stops = 0;
    for (std::size_t i = *stop + 1; i < telegrams.size(); ++i)
        stops += telegrams[i].bytes.find(";GCF:2021364:2022000") != std::string::npos;
    EXPECT_EQ(stops, 98u);
    std::ifstream in(scratch.dir() / "out");
    const std::string out{std::istreambuf_iterator<char>(in), {}};
    const auto told = out.find("(it carries 55)");
    EXPECT_NE(told, std::string::npos) << out.substr(0, 2000);
    EXPECT_EQ(out.find("(it carries 55)", told + 1), std::string::npos) << "told once";
}

class Gateway {
public:
    Gateway(const PacedLine &line, const testing::ScratchDir &scratch, int cameras)
        : scratch_(scratch)
    {
        std::ofstream(scratch.dir() / "password") << "pw\n";
        std::filesystem::permissions(scratch.dir() / "password",
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
        std::vector<std::string> argv{PTZONVIF,
                                      "--port",
                                      line.portSpec(),
                                      "--user",
                                      "operator",
                                      "--password-file",
                                      (scratch.dir() / "password").string(),
                                      "--listen",
                                      "127.0.0.1:0"};
        for (int c = 1; c <= cameras; ++c) {
            argv.push_back("--camera");
            argv.push_back(std::to_string(c));
        }
        argv.push_back(DRIVER);
        process_ = std::make_unique<ToolProcess>(
            argv, testing::ToolStreams{.errors = (scratch.dir() / "err").string()});
        while (const auto text = process_->row(60s)) {
            std::smatch m;
            if (std::regex_search(*text, m,
                                  std::regex("^listening on http://127.0.0.1:([0-9]+)/"))) {
                port_ = static_cast<unsigned short>(std::stoi(m[1]));
                break;
            }
        }
    }
    ~Gateway()
    {
        process_->signal(SIGTERM);
        process_->wait(nullptr);
    }
    bool listening() const { return port_ != 0; }
    std::string log() const
    {
        std::ifstream in(scratch_.dir() / "err");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // One request on the connection kept open; its HTTP status.
    unsigned post(const std::string &operation)
    {
        namespace http = boost::beast::http;
        if (!client_.is_open())
            client_.connect({asio::ip::make_address("127.0.0.1"), port_});
        http::request<http::string_body> request{http::verb::post, "/onvif/ptz_service", 11};
        request.set(http::field::host, "127.0.0.1");
        request.keep_alive(true);
        request.body() = ptzonvif::testing::envelope(
            ptzonvif::testing::securityHeader(
                "operator", "pw", "flood-" + std::to_string(++nonce_),
                ptzonvif::testing::isoCreated(std::chrono::system_clock::now())),
            operation);
        request.prepare_payload();
        http::write(client_, request);
        http::response<http::string_body> response;
        http::read(client_, buffer_, response);
        return response.result_int();
    }

private:
    const testing::ScratchDir &scratch_;
    std::unique_ptr<ToolProcess> process_;
    unsigned short port_ = 0;
    asio::io_context io_;
    asio::ip::tcp::socket client_{io_};
    boost::beast::flat_buffer buffer_;
    int nonce_ = 0;
};

std::string continuousMove(int camera, const char *x)
{
    return "<ContinuousMove xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>profile_" +
           std::to_string(camera) + "</ProfileToken><Velocity><PanTilt x=\"" + x +
           "\" y=\"0\" xmlns=\"http://www.onvif.org/ver10/schema\"/></Velocity></ContinuousMove>";
}

TEST(PacedLineTools, PtzonvifsStopFindsAboutOneTelegramAheadOfAFloodOfMoves)
{
    testing::ScratchDir scratch("paced-ptzonvif");
    PacedLine line;
    Gateway gateway(line, scratch, 8);
    ASSERT_TRUE(gateway.listening()) << gateway.log();
    ASSERT_EQ(gateway.post(continuousMove(8, "1")), 200u) << gateway.log();
    // Far more moves than the line carries (it takes some 37 a second),
    // alternating so that every one is a new motion.
    const auto end = std::chrono::steady_clock::now() + 2s;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
        ASSERT_EQ(gateway.post(continuousMove(1 + i % 7, i % 2 == 0 ? "0.5" : "-0.5")), 200u)
            << gateway.log();
    const std::size_t before = line.telegrams().size(); // camera 8's stop comes after these
    ASSERT_EQ(gateway.post("<Stop xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>"
                           "profile_8</ProfileToken><PanTilt>true</PanTilt><Zoom>false</Zoom>"
                           "</Stop>"),
              200u)
        << gateway.log();
    const auto stop = find(line, testing::panTiltStop(8), before);
    ASSERT_TRUE(stop) << "camera 8's stop never came\n" << gateway.log();
    EXPECT_LE(PacedLine::waitingAhead(line.telegrams(), *stop), 2u);
}

} // namespace
} // namespace ptztools
