// Every way out of ptzhost, end to end: the host drives a camera on a real
// pseudo-terminal (or a TCP connection on loopback) that this test reads;
// whatever ends the host, the stop telegrams arrive on the line, and then
// the process ends with the documented status and a message naming what
// failed.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "asio.h"
#include "capture_reader.h"
#include "pseudo_terminal.h"
#include "scratch_dir.h"
#include "telegram_decoder.h"
#include "tool_process.h"

namespace ptztools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ToolProcess;

const std::string host = PTZHOST;
const std::string driver = DRIVER;
const std::string kMotion = "camera 1\nmove 1201 0 0\nexec 19 5\n";
const std::vector<std::string> kMoving{"01 pan right step 6, tilt stop", "01 focus far"};
const std::vector<std::string> kStops{"01 pan/tilt stop", "01 zoom/focus stop"};

class StopPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A host that has ended already must not end the test with it.
        ::signal(SIGPIPE, SIG_IGN);
        camera_ = std::make_unique<PseudoTerminal>(io_, parseLineSettings("9600,8N1"));
        camera_->start({[this](std::string_view b) { line_ += b; }, [](const auto &) {}});
    }
    std::string path(const std::string &name) const { return scratch_.path(name); }
    std::string read(const std::string &name) const { return scratch_.read(name); }

    void pump() { io_.run_for(20ms); }

    // "01 pan/tilt stop" for every telegram heard on the line.
    std::vector<std::string> heard() const
    {
        TelegramDecoder decoder;
        std::vector<std::string> out;
        auto items = decoder.feed(line_);
        for (const auto &item : items)
            if (const auto *t = std::get_if<Telegram>(&item))
                out.push_back(t->address + " " + t->meaning);
        return out;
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
    bool heardAll(const std::vector<std::string> &wanted) const
    {
        const auto got = heard();
        return got.size() >= wanted.size() && std::equal(wanted.begin(), wanted.end(), got.begin());
    }
    bool endsWith(const std::vector<std::string> &tail) const
    {
        const auto got = heard();
        return got.size() >= tail.size() &&
               std::equal(tail.begin(), tail.end(), got.end() - static_cast<long>(tail.size()));
    }

    std::unique_ptr<ToolProcess> start(std::vector<std::string> args, const std::string &out = "")
    {
        args.insert(args.begin(), host);
        args.push_back(driver);
        return std::make_unique<ToolProcess>(args, out.empty() ? path("stdout") : out,
                                             path("stderr"));
    }

    // Two cameras set moving, then far more report and record than a pipe
    // holds (`events` calls), then camera 2's move: the last call, heard
    // once the host got through the rest.
    static std::string floodScript(int events)
    {
        std::string flood = "camera 1\nmove 1201 0 0\nexec 19 5\n";
        for (int i = 0; i < events; ++i)
            flood += "event OK\n";
        return flood + "camera 2\nmove 0 47 0\n";
    }
    bool heardTheLastCall() const
    {
        const auto got = heard();
        return std::find(got.begin(), got.end(), "02 pan stop, tilt up step 2") != got.end();
    }
    bool heardBothStops() const
    {
        return endsWith({"01 pan/tilt stop", "01 zoom/focus stop", "02 pan/tilt stop"}) ||
               endsWith({"01 pan/tilt stop", "02 pan/tilt stop", "01 zoom/focus stop"});
    }
    // A new FIFO, and its reader's end, open and not reading.
    int fifoReader(const std::string &fifo)
    {
        fs::remove(fifo);
        if (::mkfifo(fifo.c_str(), 0600) != 0)
            return -1;
        return ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // Everything the reader's end holds now.
    static void readAll(int reader, std::string &into)
    {
        char buffer[65536];
        ssize_t n = 0;
        while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
            into.append(buffer, static_cast<std::size_t>(n));
    }

    asio::io_context io_;
    std::unique_ptr<PseudoTerminal> camera_;
    std::string line_;
    testing::ScratchDir scratch_{"ptz_stop"};
};

struct WayOutCase {
    const char *name;
    std::vector<std::string> args; // besides --port
    int status;
    std::string message; // in standard error, or standard output for a clean end
    std::vector<std::string> stops;
};

TEST_F(StopPaths, EveryWayOutStopsTheCameraFirstThenEndsWithItsStatus)
{
    const std::vector<WayOutCase> cases{
        {"end of script",
         {},
         0,
         "the end of the script: stopped camera 1, which was still moving",
         kStops},
        {"SIGINT", {}, 130, "", kStops},
        {"SIGTERM", {}, 143, "", kStops},
        {"SIGHUP", {}, 129, "", kStops},
        {"SIGQUIT", {}, 131, "", kStops},
        {"SIGUSR1", {}, 128 + SIGUSR1, "SIGUSR1: stopped camera 1, which was still moving", kStops},
        {"SIGUSR2", {}, 128 + SIGUSR2, "SIGUSR2: stopped camera 1, which was still moving", kStops},
        {"SIGALRM", {}, 128 + SIGALRM, "SIGALRM: stopped camera 1, which was still moving", kStops},
        {"SIGVTALRM",
         {},
         128 + SIGVTALRM,
         "SIGVTALRM: stopped camera 1, which was still moving",
         kStops},
        {"SIGPROF", {}, 128 + SIGPROF, "SIGPROF: stopped camera 1, which was still moving", kStops},
        {"SIGXCPU", {}, 128 + SIGXCPU, "SIGXCPU: stopped camera 1, which was still moving", kStops},
        {"SIGRTMIN+2",
         {},
         128 + SIGRTMIN + 2,
         "SIGRTMIN+2: stopped camera 1, which was still moving",
         kStops},
        {"standard output whose reader went away",
         {"--refresh-ms", "200"},
         2,
         "ptzhost: error: standard output: cannot write: Broken pipe",
         kStops},
        {"standard output whose reader went away, found on the way out",
         {"--refresh-ms", "1500"},
         2,
         "ptzhost: error: standard output: cannot write: Broken pipe",
         kStops},
        {"--json whose reader went away",
         {"--json", "--refresh-ms", "200"},
         2,
         "ptzhost: error: standard output: cannot write: Broken pipe",
         kStops},
        {"--record whose reader went away",
         {"--refresh-ms", "200", "--record", "@fifo"},
         2,
         "cannot write the record file: Broken pipe",
         kStops},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        line_.clear();
        const std::string name = c.name;
        std::vector<std::string> args{"--port", camera_->terminalPath()};
        std::string out;
        int reader = -1; // of a FIFO the host writes
        for (std::string arg : c.args) {
            if (arg == "@fifo" || (name.find("output") != std::string::npos && out.empty()) ||
                (name.find("--json") != std::string::npos && out.empty())) {
                const std::string fifo = path("fifo");
                fs::remove(fifo);
                ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (arg == "@fifo")
                    arg = fifo;
                else
                    out = fifo;
            }
            args.push_back(arg);
        }
        auto h = start(args, out);
        ASSERT_TRUE(h->started());
        h->write(kMotion);
        ASSERT_TRUE(eventually([&] { return heardAll(kMoving); }))
            << read("stderr") << read("stdout");
        if (reader >= 0)
            ::close(reader); // the reader goes away
        // The end of the script right after the reader went away: the
        // first write to fail is the report of the stops themselves.
        if (name == "end of script" || name.find("on the way out") != std::string::npos)
            h->closeInput();
        else if (name.rfind("SIG", 0) == 0)
            h->signal(c.status - 128);
        auto status = h->wait([&] { pump(); });
        ASSERT_TRUE(status.has_value()) << "the host did not end";
        EXPECT_EQ(*status, c.status) << read("stderr");
        EXPECT_TRUE(eventually([&] { return endsWith(c.stops); }))
            << ::testing::PrintToString(heard());
        if (!c.message.empty()) {
            const std::string said = read("stderr") + (out.empty() ? read("stdout") : "");
            EXPECT_NE(said.find(c.message), std::string::npos) << said;
        }
    }
}

TEST_F(StopPaths, TheRefreshGoesOnWhileTheScriptWaitsForItsNextLine)
{
    auto h = start({"--refresh-ms", "200", "--port", camera_->terminalPath()});
    h->write("camera 1\nmove 1201 0 0\n");
    // The move and three refreshes, while no next line comes.
    const std::vector<std::string> renewed(4, "01 pan right step 6, tilt stop");
    EXPECT_TRUE(eventually([&] { return heardAll(renewed); })) << read("stdout");
    h->write("move 0 0 0\n");
    h->closeInput();
    EXPECT_EQ(h->wait([&] { pump(); }), 0) << read("stderr");
    EXPECT_TRUE(eventually([&] { return endsWith({"01 pan/tilt stop"}); }))
        << ::testing::PrintToString(heard());
}

struct BadScriptCase {
    std::string script;
    std::string message;
};

TEST_F(StopPaths, AScriptThatCannotBeReadIsAFailureNotAnEmptyScript)
{
    const std::vector<BadScriptCase> cases{
        {scratch_.dir().string(), scratch_.dir().string() + ": cannot read: Is a directory"},
        {path("missing.ptz"), path("missing.ptz") + ": cannot open the script: No such file"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args{host, driver, c.script};
        ToolProcess run(args, path("stdout"), path("stderr"));
        EXPECT_EQ(run.wait(nullptr), 2);
        EXPECT_NE(read("stderr").find("ptzhost: error: " + c.message), std::string::npos)
            << read("stderr");
    }
}

TEST_F(StopPaths, ARecordThatCannotBeWrittenIsRefusedAtOnceNotWaitedFor)
{
    const std::string fifo = path("nobody.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<BadScriptCase> cases{
        {fifo, fifo + ": cannot open the record file: a FIFO that no program reads (start its "
                      "reader first)"},
        {"/dev/full", "/dev/full: cannot write the record file: No space left on device"},
    };
    for (const auto &c : cases) {
        auto h = start({"--record", c.script, "--port", camera_->terminalPath()});
        h->write(kMotion);
        h->closeInput();
        EXPECT_EQ(h->wait([&] { pump(); }), 2);
        EXPECT_NE(read("stderr").find("ptzhost: error: " + c.message), std::string::npos)
            << read("stderr");
        EXPECT_TRUE(heard().empty()) << "nothing ran";
    }
}

// A reader that stops reading the report (a paused pager): the report drops
// what does not fit and says how much once it can; meanwhile every call
// still reaches the line at once, and a signal ends the host with its own
// status and the stops.
TEST_F(StopPaths, AReportNobodyReadsHoldsUpNoTelegramAndNoSignal)
{
    std::string flood = "camera 1\nmove 1201 0 0\nexec 19 5\n";
    for (int i = 0; i < 8000; ++i)
        flood += "event OK\n"; // far more report than a pipe and the queue hold
    flood += "camera 2\nmove 0 47 0\n";
    for (bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "the reader reads again");
        line_.clear();
        const std::string fifo = path("pager.fifo");
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        auto h = start({"--refresh-ms", "200", "--port", camera_->terminalPath()}, fifo);
        ASSERT_TRUE(h->started());
        h->write(flood);
        // The last call of the script is on the line while nobody reads.
        ASSERT_TRUE(eventually([&] {
            const auto got = heard();
            return std::find(got.begin(), got.end(), "02 pan stop, tilt up step 2") != got.end();
        })) << ::testing::PrintToString(heard());
        std::string report;
        auto readReport = [&] {
            char buffer[65536];
            ssize_t n = 0;
            while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
                report.append(buffer, static_cast<std::size_t>(n));
        };
        std::optional<int> status;
        if (bySignal) {
            h->signal(SIGTERM);
            status = h->wait([&] { pump(); });
            EXPECT_EQ(status, 143) << read("stderr");
        } else {
            readReport();
            h->closeInput();
            status = h->wait([&] {
                pump();
                readReport();
            });
            readReport();
            EXPECT_EQ(status, 0) << read("stderr");
            EXPECT_NE(report.find(" report lines dropped: standard output did not take them in "
                                  "time\n"),
                      std::string::npos)
                << report.substr(0, 2000);
            EXPECT_NE(
                report.find(
                    "the end of the script: stopped cameras 1 and 2, which were still moving"),
                std::string::npos)
                << report.substr(report.size() > 2000 ? report.size() - 2000 : 0);
        }
        EXPECT_TRUE(eventually([&] {
            return endsWith({"01 pan/tilt stop", "01 zoom/focus stop", "02 pan/tilt stop"}) ||
                   endsWith({"01 pan/tilt stop", "02 pan/tilt stop", "01 zoom/focus stop"});
        })) << ::testing::PrintToString(heard());
        ::close(reader);
    }
}

// A record FIFO whose reader stalls (a program that stopped reading): the
// record waits for it, every call still reaches the line at once, a signal
// ends the host with its status and the stops; a reader that reads again
// gets the whole record, every telegram of it in its order, and its end.
TEST_F(StopPaths, ARecordWhoseReaderStallsHoldsUpNoTelegramAndNoSignal)
{
    const std::string flood = floodScript(8000);
    for (bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "the reader reads again");
        line_.clear();
        const std::string fifo = path("record.fifo");
        const int reader = fifoReader(fifo);
        ASSERT_GE(reader, 0);
        auto h = start({"--record", fifo, "--port", camera_->terminalPath()}, "/dev/null");
        ASSERT_TRUE(h->started());
        h->write(flood);
        ASSERT_TRUE(eventually([&] { return heardTheLastCall(); })) << read("stderr");
        std::string record;
        if (bySignal) {
            h->signal(SIGTERM);
            EXPECT_EQ(h->wait([&] { pump(); }), 143) << read("stderr");
            EXPECT_NE(read("stderr").find("ptzhost: error: " + fifo +
                                          ": cannot write the record file: its reader did not "
                                          "take its last "),
                      std::string::npos)
                << read("stderr");
        } else {
            h->closeInput();
            EXPECT_EQ(h->wait([&] {
                pump();
                readAll(reader, record);
            }),
                      0)
                << read("stderr");
            readAll(reader, record);
            CaptureStream capture("the record");
            std::string data;
            capture.feed(record, [&](const CaptureRecord &r) {
                if (r.kind == CaptureRecord::Kind::Data)
                    data += r.bytes;
            });
            EXPECT_TRUE(capture.ended()) << "the record has its end";
            pump();
            EXPECT_EQ(data, line_) << "every telegram, in its order";
        }
        EXPECT_TRUE(eventually([&] { return heardBothStops(); }))
            << ::testing::PrintToString(heard());
        ::close(reader);
    }
}

// A record whose reader never reads falls further behind with every call:
// past its backlog the record fails, at once and with the reason, and the
// stops still go out.
TEST_F(StopPaths, ARecordFarBehindItsReaderFailsAtOnceAndTheCamerasStop)
{
    const std::string fifo = path("record.fifo");
    const int reader = fifoReader(fifo);
    ASSERT_GE(reader, 0);
    auto h = start({"--record", fifo, "--port", camera_->terminalPath()}, "/dev/null");
    ASSERT_TRUE(h->started());
    h->write(floodScript(100000)); // several MiB of record
    EXPECT_EQ(h->wait([&] { pump(); }, 120s), 2) << read("stderr");
    const std::string err = read("stderr");
    EXPECT_NE(err.find("ptzhost: error: " + fifo +
                       ": cannot write the record file: its reader took nothing more while "),
              std::string::npos)
        << err;
    EXPECT_TRUE(eventually([&] { return endsWith(kStops); })) << ::testing::PrintToString(heard());
    EXPECT_FALSE(heardTheLastCall()) << "no call after the failure";
    ::close(reader);
}

// A file size limit (ulimit -f) that the record reaches: an ordinary write
// error, not an end by SIGXFSZ with the camera still moving.
TEST_F(StopPaths, ARecordPastTheFileSizeLimitIsAWriteErrorAndTheCameraStops)
{
    const std::string record = path("record.cap");
    auto h = start({"--refresh-ms", "20", "--record", record, "--port", camera_->terminalPath()},
                   "/dev/null");
    ASSERT_TRUE(h->started());
    h->write(kMotion);
    ASSERT_TRUE(eventually([&] { return heardAll(kMoving); })) << read("stderr");
    const rlimit limit{static_cast<rlim_t>(fs::file_size(record) + 64),
                       static_cast<rlim_t>(RLIM_INFINITY)};
    ASSERT_EQ(::prlimit(h->pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    EXPECT_EQ(h->wait([&] { pump(); }), 2) << read("stderr");
    EXPECT_TRUE(eventually([&] { return endsWith(kStops); })) << ::testing::PrintToString(heard());
    EXPECT_NE(read("stderr").find("ptzhost: error: " + record +
                                  ": cannot write the record file: File too large"),
              std::string::npos)
        << read("stderr");
}

// A line that stops taking bytes: the telegram it refused is reported as
// not sent, the stops cannot go out, and the host says which cameras may
// still be moving.
TEST_F(StopPaths, AFailedLineIsNotReportedAsSentAndTheMovingCamerasAreNamed)
{
    PseudoTerminal deaf(io_, parseLineSettings("9600,8N1")); // never read
    std::string script = "camera 3\nmove 1201 0 0\n";
    for (int i = 0; i < 20000; ++i)
        script += "event OK\n";
    auto h = start({"--port", deaf.terminalPath()});
    h->write(script);
    h->closeInput();
    EXPECT_EQ(h->wait(nullptr, 60s), 2) << read("stderr");
    EXPECT_NE(read("stdout").find("NOT SENT: the line failed"), std::string::npos);
    const std::string err = read("stderr");
    EXPECT_NE(err.find("ptzhost: error: " + deaf.terminalPath() +
                       ": the device takes no more bytes (waited 2000 ms)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("the stops did not reach the line: camera 3 may still be moving"),
              std::string::npos)
        << err;
}

// A serial device server's raw TCP port on loopback, played by the test.
TEST_F(StopPaths, OverTcpTheStopsArriveAndALostConnectionEndsTheHost)
{
    for (bool serverCloses : {false, true}) {
        SCOPED_TRACE(serverCloses ? "the server closes" : "end of script");
        asio::ip::tcp::acceptor acceptor(io_, {asio::ip::make_address("127.0.0.1"), 0});
        asio::ip::tcp::socket connection(io_);
        std::array<char, 512> buffer{};
        line_.clear();
        std::function<void()> readMore = [&] {
            connection.async_read_some(asio::buffer(buffer),
                                       [&](boost::system::error_code ec, std::size_t n) {
                                           if (ec)
                                               return;
                                           line_.append(buffer.data(), n);
                                           readMore();
                                       });
        };
        acceptor.async_accept(connection, [&](boost::system::error_code ec) {
            if (!ec)
                readMore();
        });
        const std::string port =
            "tcp:127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
        auto h = start({"--port", port});
        h->write(kMotion);
        ASSERT_TRUE(eventually([&] { return heardAll(kMoving); })) << read("stderr");
        if (serverCloses)
            connection.close();
        else
            h->closeInput();
        auto status = h->wait([&] { pump(); });
        pump();
        if (serverCloses) {
            EXPECT_EQ(status, 2);
            EXPECT_NE(read("stderr").find("ptzhost: error: " + port +
                                          ": the connection was closed by the other end"),
                      std::string::npos)
                << read("stderr");
            // The stops were written after the server had gone: whether
            // the write failed or not, they may not have arrived.
            const std::string err = read("stderr");
            EXPECT_TRUE(err.find("ptzhost: the line failed: the stops to camera 1 may not have "
                                 "arrived") != std::string::npos ||
                        err.find("the stops did not reach the line: camera 1 may still be "
                                 "moving") != std::string::npos)
                << err;
            EXPECT_EQ(err.find("stopped"), std::string::npos) << err;
        } else {
            EXPECT_EQ(status, 0) << read("stderr");
            EXPECT_TRUE(eventually([&] { return endsWith(kStops); }))
                << ::testing::PrintToString(heard());
        }
        boost::system::error_code ignored;
        connection.close(ignored);
    }
}

} // namespace
} // namespace ptztools
