// ptzmon as a user runs it: every signal that ends it removes its --link
// and prints the summary; --link replaces nothing and removes only its own
// link; the virtual camera on a TCP port, on loopback unless told; a lost
// connection to a line is a failure.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "asio.h"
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

class MonitorCli : public ::testing::Test {
protected:
    void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }
    std::string path(const std::string &name) const { return scratch_.path(name); }
    std::string read(const std::string &name) const { return scratch_.read(name); }
    static bool eventually(const std::function<bool()> &condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    std::unique_ptr<ToolProcess> start(const std::vector<std::string> &args,
                                       const std::string &out = "stdout")
    {
        std::vector<std::string> argv{monitor};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<ToolProcess>(argv, path(out), path("stderr"));
    }

    testing::ScratchDir scratch_{"ptz_mon"};
};

TEST_F(MonitorCli, EverySignalThatEndsItRemovesTheLinkAndPrintsTheSummary)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const std::string link = path("camera");
        auto m = start({"--virtual", "--link", link});
        ASSERT_TRUE(eventually([&] { return fs::is_symlink(link); })) << read("stderr");
        m->signal(signal);
        EXPECT_EQ(m->wait(nullptr), 128 + signal) << read("stderr");
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_NE(read("stdout").find("summary:"), std::string::npos) << read("stdout");
    }
}

TEST_F(MonitorCli, TheLinkReplacesNothingAndOnlyItsOwnLinkIsRemoved)
{
    const std::string taken = path("taken");
    std::ofstream(taken) << "keep";
    auto refused = start({"--virtual", "--link", taken});
    EXPECT_EQ(refused->wait(nullptr), 2);
    EXPECT_NE(read("stderr").find(taken + ": already exists"), std::string::npos) << read("stderr");
    EXPECT_EQ(read("taken"), "keep");

    // While it runs, someone puts another link in its place: that one stays.
    const std::string link = path("camera");
    auto m = start({"--virtual", "--link", link});
    ASSERT_TRUE(eventually([&] { return fs::is_symlink(link); })) << read("stderr");
    fs::remove(link);
    fs::create_symlink("/dev/null", link);
    m->signal(SIGTERM);
    EXPECT_EQ(m->wait(nullptr), 143);
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "/dev/null");
}

// A virtual camera whose report nobody reads (a paused pager): it goes on
// reading the line, so the host's telegrams all get through, drops report
// lines and says how many once its reader reads again, and ends on a signal.
TEST_F(MonitorCli, AVirtualCameraWhoseReportNobodyReadsHoldsUpNoHostAndNoSignal)
{
    std::string script = "camera 5\n";
    for (int i = 0; i < 40000; ++i)
        script += "event OK\n"; // far more report than a pipe and the queue hold
    for (bool readsAgain : {false, true}) {
        SCOPED_TRACE(readsAgain ? "the reader reads again" : "nobody reads");
        const std::string fifo = path("report.fifo"), link = path("camera");
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        auto m = start({"--json", "--virtual", "--link", link}, "report.fifo");
        ASSERT_TRUE(eventually([&] { return fs::is_symlink(link); })) << read("stderr");
        ToolProcess h({host, "--port", link, driver}, "/dev/null", path("host.err"));
        h.write(script);
        h.closeInput();
        EXPECT_EQ(h.wait(nullptr, 120s), 0) << "every telegram got through: " << read("host.err");
        std::string report;
        auto readReport = [&] {
            char buffer[65536];
            ssize_t n = 0;
            while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
                report.append(buffer, static_cast<std::size_t>(n));
        };
        if (readsAgain) {
            readReport();
            ASSERT_TRUE(eventually([&] {
                readReport();
                return report.find("\"event\":\"dropped\"") != std::string::npos;
            })) << report.substr(report.size() > 2000 ? report.size() - 2000 : 0);
        }
        m->signal(SIGTERM);
        const auto status = m->wait([&] {
            if (readsAgain)
                readReport();
            std::this_thread::sleep_for(5ms);
        });
        if (readsAgain) {
            readReport();
            EXPECT_EQ(status, 143) << read("stderr");
            EXPECT_NE(report.find("\"summary\""), std::string::npos)
                << report.substr(report.size() > 2000 ? report.size() - 2000 : 0);
        } else {
            EXPECT_EQ(status, 2) << read("stderr");
            EXPECT_NE(read("stderr").find("ptzmon: error: standard output: cannot write: the "
                                          "reader did not take the rest of the report within "
                                          "2000 ms"),
                      std::string::npos)
                << read("stderr");
        }
        ::close(reader);
    }
}

TEST_F(MonitorCli, TheVirtualCameraServesATcpPortOnLoopback)
{
    auto m = start({"--json", "--virtual", "--listen", "tcp:127.0.0.1:0"}, "camera.json");
    std::string where;
    ASSERT_TRUE(eventually([&] {
        std::istringstream lines(read("camera.json"));
        std::string line;
        if (!std::getline(lines, line))
            return false;
        where = nlohmann::json::parse(line).value("path", "");
        return !where.empty();
    })) << read("stderr");
    ASSERT_EQ(where.rfind("tcp:127.0.0.1:", 0), 0u) << where;
    ToolProcess h({host, "--port", where, driver}, path("host.out"), path("host.err"));
    h.write("camera 5\nevent OK\n");
    h.closeInput();
    EXPECT_EQ(h.wait(nullptr), 0) << read("host.err");
    EXPECT_TRUE(eventually([&] {
        return read("camera.json").find("disconnected") != std::string::npos;
    })) << read("camera.json");
    m->signal(SIGTERM);
    EXPECT_EQ(m->wait(nullptr), 143);
    const std::string heard = read("camera.json");
    for (const char *expected : {"\"address\":\"05\"", "\"meaning\":\"menu key OK\"", "connected"})
        EXPECT_NE(heard.find(expected), std::string::npos) << expected << "\n" << heard;
}

TEST_F(MonitorCli, AnAddressOtherMachinesReachNeedsItsFlag)
{
    auto refused = start({"--virtual", "--listen", "tcp:0.0.0.0:0"});
    EXPECT_EQ(refused->wait(nullptr), 2);
    EXPECT_NE(read("stderr").find("tcp:0.0.0.0:0: not a loopback address; a virtual camera "
                                  "reachable from other machines needs --allow-remote"),
              std::string::npos)
        << read("stderr");

    auto allowed = start({"--virtual", "--listen", "tcp:0.0.0.0:0", "--allow-remote"});
    ASSERT_TRUE(eventually([&] {
        return read("stdout").find("virtual camera on tcp:0.0.0.0:") != std::string::npos;
    })) << read("stderr");
    allowed->signal(SIGTERM);
    EXPECT_EQ(allowed->wait(nullptr), 143);
}

TEST_F(MonitorCli, ALostConnectionToTheLineIsAFailure)
{
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    const std::string port = "tcp:127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
    auto m = start({"--port", port});
    asio::ip::tcp::socket connection(io);
    acceptor.accept(connection); // the monitor connected
    connection.close();          // and the server goes away
    EXPECT_EQ(m->wait(nullptr), 2);
    EXPECT_NE(read("stderr").find("ptzmon: error: " + port +
                                  ": the connection was closed by the other end"),
              std::string::npos)
        << read("stderr");
}

// A replay paced as asked waits on the loop, however long the capture's
// next step and however slow the speed (here 23 hours, within the day a
// step may take, at a millionth: more nanoseconds than 64 bits hold, which
// once wrapped into no wait at all): a signal ends it at once, with the
// summary of what was played.
TEST_F(MonitorCli, AReplayWaitingForItsNextRecordEndsOnASignal)
{
    const std::string menu = "\x02"
                             "AD05;GC7:0021940\x03";
    // 23 hours in microseconds, LEB128: 82800000000.
    std::string step;
    for (std::uint64_t n = 82800000000ULL; n != 0; n >>= 7)
        step += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
    std::ofstream(path("long.cap"), std::ios::binary)
        << "ptzcap1\nline=9600,8N1\n"
        << 'D' << '\0' << static_cast<char>(menu.size()) << menu << 'D' << step
        << static_cast<char>(menu.size()) << menu << 'Z' << '\0';
    auto m = start({"--replay", path("long.cap"), "--speed", "0.000001", "--json"});
    // The first record is played at once; then the replay waits.
    ASSERT_TRUE(eventually([&] {
        return read("stdout").find("\"event\":\"telegram\"") != std::string::npos;
    })) << read("stderr");
    m->signal(SIGTERM);
    const auto status = m->wait(nullptr, 10s);
    ASSERT_TRUE(status) << "the replay did not end on SIGTERM";
    EXPECT_EQ(*status, 143) << read("stderr");
    std::istringstream rows(read("stdout"));
    nlohmann::json last;
    for (std::string row; std::getline(rows, row);)
        last = nlohmann::json::parse(row);
    EXPECT_EQ(last["summary"]["line"]["telegrams"], 1) << read("stdout");
}

// A calibrated virtual camera moves as its dome would and says where it
// points, with the faults asked for, so that a technician and the tests see
// how far an estimate is off.
TEST_F(MonitorCli, ACalibratedVirtualCameraTellsWhereItPoints)
{
    const std::string speeds = "[0.10, 0.21, 0.47, 1.00, 3.19, 7.06, 12.01, 18.27, 26.54, "
                               "35.55, 44.97, 57.52, 71.63, 86.02, 103.10, 120.24]";
    std::ofstream(path("site.toml"))
        << "[camera.1]\npan_degrees_per_second = " << speeds
        << "\ntilt_degrees_per_second = " << speeds
        << "\npan_endless = true\ntilt_range_degrees = [-90.0, 0.0]"
           "\nzoom_seconds = 4.0\nfield_of_view_degrees = [48.0, 2.4]\n";
    std::ofstream(path("session.ptz")) << "camera 1\nmove 1201 0 0\nwait 1000\nmove 0 0 0\n";
    ASSERT_EQ(testing::runTool({host, "--record", path("record"), driver, path("session.ptz")},
                               {.output = "/dev/null"})
                  .status,
              0);
    // Where the stop finds the dome, `seconds` after the move was heard:
    // step 6 is 12.01°/s.
    struct Case {
        std::vector<std::string> faults;
        double degreesPerSecond;
        double lateSeconds; // the move took effect this much after it was heard
    };
    const std::vector<Case> cases{
        {{}, 12.01, 0.0},
        {{"--speed-error", "3"}, 12.01 * 1.03, 0.0},
        {{"--speed-error", "-3"}, 12.01 * 0.97, 0.0},
        {{"--telegram-delay-ms", "500"}, 12.01, 0.5}, // the stop is not in effect yet
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.faults.empty() ? "exact" : c.faults[0]);
        std::vector<std::string> args{"--json",   "--calibration", path("site.toml"),
                                      "--replay", path("record"),  "--speed",
                                      "0"};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        auto m = start(args);
        ASSERT_EQ(m->wait(nullptr), 0) << read("stderr");
        std::istringstream lines(read("stdout"));
        std::vector<nlohmann::json> telegrams;
        for (std::string line; std::getline(lines, line);) {
            const auto item = nlohmann::json::parse(line);
            if (item.value("event", "") == "telegram")
                telegrams.push_back(item);
        }
        ASSERT_EQ(telegrams.size(), 2u) << read("stdout");
        EXPECT_DOUBLE_EQ(telegrams[0]["pan_deg"].get<double>(), 0.0);
        // The times of the record, from the move to the stop: a busy
        // machine's wait may take longer, and its first telegram may leave
        // some milliseconds after the record began.
        const double seconds =
            (telegrams[1]["time_ms"].get<double>() - telegrams[0]["time_ms"].get<double>()) /
            1000.0;
        EXPECT_NEAR(telegrams[1]["pan_deg"].get<double>(),
                    c.degreesPerSecond * (seconds - c.lateSeconds), 0.05);
        EXPECT_DOUBLE_EQ(telegrams[1]["tilt_deg"].get<double>(), 0.0);
    }

    std::ofstream(path("bad.toml")) << "[camera.1]\nzoom_second = 4\n";
    auto bad = start({"--calibration", path("bad.toml"), "--replay", path("record")});
    EXPECT_EQ(bad->wait(nullptr), 2);
    EXPECT_NE(read("stderr").find(path("bad.toml") + ":2: camera.1: unknown key zoom_second"),
              std::string::npos)
        << read("stderr");
}

// ptzmon only reads and prints: when its reader goes (`ptzmon FILE | head
// -1`, the report much more than a pipe holds) it ends at once and says
// nothing, with 141 as after SIGPIPE, whether FILE is raw bytes or a capture
// replayed, in either form of the report. SIGPIPE as a shell leaves it.
TEST_F(MonitorCli, AReportWhoseReaderGoesEndsQuietly)
{
    const std::string menu = "\x02"
                             "AD05;GC7:0021940\x03";
    std::string raw;
    std::string capture = "ptzcap1\nline=9600,8N1\n";
    for (int i = 0; i < 20000; ++i) {
        raw += menu;
        capture += std::string(1, 'D') + '\0' + static_cast<char>(menu.size()) + menu;
    }
    capture += std::string(1, 'Z') + '\0';
    std::ofstream(path("line.bin"), std::ios::binary) << raw;
    std::ofstream(path("line.cap"), std::ios::binary) << capture;
    ::signal(SIGPIPE, SIG_DFL);
    for (const std::string file : {"line.bin", "line.cap"})
        for (const std::string form : {"", "--json "}) {
            SCOPED_TRACE(form + file);
            const auto ran =
                testing::runTool(testing::shellCommand("{ " + monitor + " " + form + path(file) +
                                                       " 2>" + path("stderr") + "; echo $? >" +
                                                       path("status") + "; } | head -1"),
                                 {});
            ASSERT_EQ(ran.status, 0);
            EXPECT_GT(ran.output.size(), 1u) << "the report's first row";
            EXPECT_EQ(std::count(ran.output.begin(), ran.output.end(), '\n'), 1);
            EXPECT_EQ(read("status"), "141\n");
            EXPECT_EQ(read("stderr"), "");
        }
    ::signal(SIGPIPE, SIG_IGN);
}

// So does a monitor on a live line, whose report a thread of its own
// writes: the line's telegrams keep coming until it has ended.
TEST_F(MonitorCli, ALiveLinesReportWhoseReaderGoesEndsQuietly)
{
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    const std::string port = "tcp:127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
    ::signal(SIGPIPE, SIG_DFL);
    ToolProcess line(testing::shellCommand("{ " + monitor + " --port " + port + " 2>" +
                                           path("stderr") + "; echo $? >" + path("status") +
                                           "; } | head -1"),
                     {.output = path("first-row")});
    ::signal(SIGPIPE, SIG_IGN);
    asio::ip::tcp::socket connection(io);
    acceptor.accept(connection);
    std::string telegrams;
    for (int i = 0; i < 1000; ++i)
        telegrams += "\x02"
                     "AD05;GC7:0021940\x03";
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    boost::system::error_code ec;
    while (!line.wait(nullptr, 0s) && std::chrono::steady_clock::now() < deadline && !ec)
        asio::write(connection, asio::buffer(telegrams), ec);
    ASSERT_EQ(line.wait(nullptr, 60s), 0) << read("stderr");
    EXPECT_EQ(read("status"), "141\n");
    EXPECT_EQ(read("stderr"), "");
    EXPECT_FALSE(read("first-row").empty());
}

} // namespace
} // namespace ptztools
