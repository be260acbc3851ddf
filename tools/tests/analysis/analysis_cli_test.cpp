// ptzmon as a technician runs it: timed streams written into the virtual
// camera's pseudo-terminal give the table, the figures and the hints; the
// capture of that run, replayed, gives the same summary; ptzhost's record is
// a capture too.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "line_bytes.h"
#include "scratch_dir.h"
#include "tool_process.h"

namespace ptztools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::lens;
using testing::menuKey;
using testing::panTilt;

const std::string monitor = PTZMON;
const std::string host = PTZHOST;
const std::string driver = DRIVER;

class AnalysisCli : public ::testing::Test {
protected:
    std::string path(const std::string &name) const { return scratch_.path(name); }
    std::string read(const std::string &name) const { return scratch_.read(name); }
    // Runs a command line to its end; gives its standard output.
    std::string run(const std::string &command) const
    {
        const auto ran = testing::runTool(testing::shellCommand(command),
                                          {.output = path("out"), .errors = path("err")});
        EXPECT_EQ(ran.status, 0) << command << "\n" << read("err");
        return read("out");
    }

    // Starts ptzmon --virtual with `options` in the background, its output
    // to `log`; opens the terminal a host would open.
    void startCamera(const std::string &options, const std::string &log)
    {
        const std::string link = path("camera");
        fs::remove(link);
        camera_ = std::make_unique<testing::ToolProcess>(
            testing::shellCommand("exec " + monitor + " --virtual --link " + link + " " + options),
            testing::ToolStreams{.output = path(log), .errors = path(log)});
        for (int i = 0; i < 200 && !fs::is_symlink(link); ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(fs::is_symlink(link)) << read(log);
        line_ = ::open(link.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(line_, 0);
        termios tio{};
        ASSERT_EQ(::tcgetattr(line_, &tio), 0);
        ::cfmakeraw(&tio);
        ASSERT_EQ(::tcsetattr(line_, TCSANOW, &tio), 0);
    }
    void send(const std::string &bytes) const
    {
        ASSERT_EQ(::write(line_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Ends the camera as Ctrl-C would, and waits for it to go.
    void stopCamera()
    {
        ::close(line_);
        camera_->signal(SIGINT);
        EXPECT_TRUE(camera_->wait()) << "ptzmon ended";
    }

    testing::ScratchDir scratch_{"ptz_analysis"};
    std::unique_ptr<testing::ToolProcess> camera_;
    int line_ = -1;
};

nlohmann::json lastLine(const std::string &out)
{
    std::istringstream lines(out);
    nlohmann::json last;
    for (std::string line; std::getline(lines, line);)
        last = nlohmann::json::parse(line);
    return last;
}

const nlohmann::json &camera(const nlohmann::json &summary, int address)
{
    for (const auto &c : summary["cameras"])
        if (c["address"] == address)
            return c;
    throw std::runtime_error("no camera " + std::to_string(address) + ": " + summary.dump());
}

bool hasHint(const nlohmann::json &summary, const std::string &part)
{
    for (const auto &h : summary["hints"])
        if (h.get<std::string>().find(part) != std::string::npos)
            return true;
    return false;
}

// Camera 05 pans, renewed every 200 ms; camera 12 zooms, renewed every
// 500 ms; camera 07 is sent one pan and never again; noise comes between
// telegrams. Timer interval 1000 ms: a motion not renewed within 2000 ms ran
// away, which leaves the renewals ample slack on a loaded machine. Times
// are checked only as far as a loaded machine keeps them.
TEST_F(AnalysisCli, TimedStreamsGiveTheTableFiguresAndHintsAndTheReplayGivesTheSame)
{
    startCamera("--json --summary --timer-ms 1000 --expect-address 5 --capture " + path("line.cap"),
                "live.json");
    const std::string pan5 = panTilt("05", 'C', '6', '0'), zoom12 = lens("12", '8');
    send(panTilt("07", '8', '3', '0'));
    for (int step = 0; step <= 10; ++step) {
        send(pan5);
        if (step % 5 == 0)
            send(zoom12);
        if (step == 3)
            send("\x7f\x10 noise");
        std::this_thread::sleep_for(100ms);
        if (step % 5 == 2)
            send(zoom12);
        std::this_thread::sleep_for(100ms);
    }
    send(panTilt("05", '4', '0', '0') + lens("12", '4') + menuKey("12", 'A'));
    std::this_thread::sleep_for(2500ms); // camera 07 runs away meanwhile
    stopCamera();

    const auto live = lastLine(read("live.json"));
    ASSERT_TRUE(live.contains("summary")) << read("live.json");
    const auto &s = live["summary"];
    const auto &c5 = camera(s, 5);
    EXPECT_EQ(c5["telegrams"], 12);
    EXPECT_EQ(c5["kinds"]["pan/tilt"], 12);
    EXPECT_EQ(c5["renewals"], 10);
    EXPECT_GE(c5["renewal_ms"]["median"].get<double>(), 100);
    EXPECT_LE(c5["renewal_ms"]["median"].get<double>(), 1000);
    EXPECT_EQ(c5["runaways"], 0);
    EXPECT_EQ(c5["last_motion"], "pan/tilt stop");
    const auto &c12 = camera(s, 12);
    EXPECT_EQ(c12["kinds"]["zoom"], 5);
    EXPECT_EQ(c12["renewals"], 4);
    EXPECT_GE(c12["renewal_ms"]["median"].get<double>(), 200);
    EXPECT_EQ(c12["runaways"], 0);
    const auto &c7 = camera(s, 7);
    EXPECT_TRUE(c7["renewal_ms"].is_null());
    EXPECT_EQ(c7["runaways"], 1);
    EXPECT_TRUE(c7["moving"].get<bool>());

    const auto &l = s["line"];
    EXPECT_EQ(l["telegrams"], 12 + 5 + 2 + 1);
    EXPECT_EQ(l["malformed_bytes"], 8);
    EXPECT_EQ(l["framing_errors"], 0);
    EXPECT_GT(l["occupancy"].get<double>(), 0.0);
    EXPECT_LT(l["occupancy"].get<double>(), 0.2);
    EXPECT_GT(l["longest_gap_ms"].get<double>(), 0) << "between two arrivals";
    EXPECT_TRUE(hasHint(s, "camera 07: a motion was never renewed")) << s["hints"].dump();
    EXPECT_TRUE(hasHint(s, "telegrams for other addresses than 05: 07 (1), 12 (7)"));
    EXPECT_TRUE(hasHint(s, "8 bytes of noise between telegrams"));
    EXPECT_EQ(s["hints"].size(), 3u) << s["hints"].dump();

    // The capture mailed to an integrator: replayed at any speed, it gives
    // the same summary.
    for (const char *speed : {"0", "8"}) {
        const auto replayed =
            lastLine(run(monitor + " --replay " + path("line.cap") + " --speed " + speed +
                         " --json --summary --timer-ms 1000 --expect-address 5"));
        EXPECT_EQ(replayed, live) << "speed " << speed;
    }
    // And as a plain FILE, with the line per telegram.
    const std::string text = run(monitor + " --timer-ms 1000 " + path("line.cap"));
    EXPECT_NE(text.find("cam 07  pan/tilt"), std::string::npos) << text;
    EXPECT_NE(text.find("- camera 07: a motion was never renewed"), std::string::npos) << text;
}

TEST_F(AnalysisCli, PureNoiseOnTheLineSaysNoTelegramForms)
{
    startCamera("--json --summary", "noise.json");
    std::mt19937 random(16);
    std::string noise;
    while (noise.size() < 400) {
        const char c = static_cast<char>(random() % 256);
        if (c != '\x02')
            noise += c;
    }
    for (int i = 0; i < 4; ++i) {
        send(noise.substr(i * 100, 100));
        std::this_thread::sleep_for(100ms);
    }
    stopCamera();
    const auto s = lastLine(read("noise.json"))["summary"];
    EXPECT_TRUE(s["cameras"].empty());
    EXPECT_EQ(s["line"]["bytes"], 400);
    EXPECT_EQ(s["line"]["malformed_bytes"], 400);
    EXPECT_TRUE(hasHint(s, "400 bytes arrived but no telegram formed: likely a wrong baud rate or "
                           "parity"))
        << s["hints"].dump();
}

TEST_F(AnalysisCli, PtzhostRecordsACaptureThatReadsBackWithItsTimes)
{
    std::ofstream(path("s.ptz")) << "camera 4\nmove 1201 0 0\nwait 700\nmove 0 0 0\n";
    run(host + " --refresh-ms 300 --record " + path("rec.cap") + " " + driver + " " +
        path("s.ptz"));
    EXPECT_EQ(read("rec.cap").substr(0, 8), "ptzcap1\n");
    const auto s =
        lastLine(run(monitor + " --json --summary --timer-ms 300 " + path("rec.cap")))["summary"];
    const auto &c4 = camera(s, 4);
    EXPECT_EQ(c4["kinds"]["pan/tilt"], 4) << "the motion, two refreshes, the stop";
    EXPECT_EQ(c4["renewals"], 2);
    // The host keeps the timer's beat: a refresh that came late on a busy
    // machine is followed by one a little early.
    EXPECT_GE(c4["renewal_ms"]["min"].get<double>(), 200);
    EXPECT_EQ(c4["runaways"], 0);
    EXPECT_EQ(s["line"]["settings"], "9600,8N1");

    // The same capture through a pipe, as `ptzhost --record >(ptzmon)` gives
    // it: read with its own times too.
    const auto piped = lastLine(
        run("cat " + path("rec.cap") + " | " + monitor + " --json --summary --timer-ms 300"));
    EXPECT_EQ(piped["summary"], s);
}

// A host that moves more cameras than its line refreshes: ptzmon reads its
// record as the host's account of what it sent, which the line could not
// carry, not as an input that is no live line.
TEST_F(AnalysisCli, AHostsRecordOfAnOverloadedLineSaysTheLineCannotCarryThoseCameras)
{
    std::ofstream script(path("many.ptz"));
    for (int camera = 0; camera < 60; ++camera)
        script << "camera " << camera << "\nmove 1201 0 0\n";
    script << "wait 1700\n";
    script.close();
    run(host + " --record " + path("rec.cap") + " " + driver + " " + path("many.ptz"));
    const auto s = lastLine(run(monitor + " --json --summary " + path("rec.cap")))["summary"];
    EXPECT_EQ(s["line"]["most_moving"], 60);
    EXPECT_EQ(s["line"]["cameras_line_carries"], 55);
    EXPECT_TRUE(hasHint(s, "60 cameras moving at once: their refreshes need more than a "
                           "9600,8N1 line carries in the 1500 ms timer interval (it carries 55)"))
        << s["hints"].dump();
    EXPECT_TRUE(hasHint(s, "the line cannot carry those cameras")) << s["hints"].dump();
    EXPECT_FALSE(hasHint(s, "no live line")) << s["hints"].dump();
}

// A capture file made by hand: the header, then each run of bytes at its
// time in microseconds.
std::string captureOf(const std::vector<std::pair<std::int64_t, std::string>> &runs)
{
    const auto number = [](std::uint64_t n) {
        std::string out;
        do {
            out += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
            n >>= 7;
        } while (n != 0);
        return out;
    };
    std::string out = "ptzcap1\nline=9600,8N1 started=2026-12-24T10:00:00Z\n";
    std::int64_t last = 0;
    for (const auto &[at, bytes] : runs) {
        out += 'D' + number(static_cast<std::uint64_t>(at - last)) + number(bytes.size()) + bytes;
        last = at;
    }
    return out + 'Z' + number(0);
}

// What each camera was sent, whatever the times.
nlohmann::json sent(const nlohmann::json &summary)
{
    nlohmann::json cameras = nlohmann::json::array();
    for (const auto &c : summary["cameras"])
        cameras.push_back({c["address"], c["kinds"], c["last_motion"]});
    return cameras;
}

// A pipe named by a path (process substitution, /dev/stdin, a FIFO) is read
// as standard input is: raw bytes decoded, a capture read with its own times.
TEST_F(AnalysisCli, APipeGivenAsAPathIsReadAsStandardInputIs)
{
    const std::string pan = panTilt("05", 'C', '6', '0');
    std::ofstream(path("raw.bin"), std::ios::binary) << pan << menuKey("12", 'A') << pan;
    std::ofstream(path("line.cap"), std::ios::binary)
        << captureOf({{0, pan}, {400000, pan}, {800000, panTilt("05", '4', '0', '0')}});
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const std::string options = " --json --summary --timer-ms 300";
    for (const char *file : {"raw.bin", "line.cap"}) {
        SCOPED_TRACE(file);
        const std::string bytes = "cat " + path(file);
        const auto input = lastLine(run(bytes + " | " + monitor + options))["summary"];
        ASSERT_EQ(input["line"]["telegrams"], 3) << input.dump();
        for (const std::string &piped : {"bash -c '" + monitor + options + " <(" + bytes + ")'",
                                         bytes + " | " + monitor + options + " /dev/stdin",
                                         // A monitor that opened the FIFO twice would wait for a
                                         // writer for ever.
                                         "(" + bytes + " >" + path("fifo") + " &) ; timeout 30 " +
                                             monitor + options + " " + path("fifo")}) {
            SCOPED_TRACE(piped);
            const auto s = lastLine(run(piped))["summary"];
            EXPECT_EQ(sent(s), sent(input));
            EXPECT_EQ(s["line"]["bytes"], input["line"]["bytes"]);
            if (file == std::string("line.cap")) {
                EXPECT_EQ(s, input) << "read with the capture's own times";
            }
        }
    }
}

// The replay's times are checked: a step of more than a day is a damaged
// capture, said with its place, and a speed that gives no time to wait is
// refused. Neither spins: each ends at once.
TEST_F(AnalysisCli, TheReplayRefusesADamagedTimeAndASpeedThatIsNoNumber)
{
    const std::string pan = panTilt("05", 'C', '6', '0');
    std::ofstream(path("huge.cap"), std::ios::binary)
        << captureOf({{0, pan}, {std::int64_t{1} << 62, pan}});
    std::ofstream(path("good.cap"), std::ios::binary) << captureOf({{0, pan}});
    struct Case {
        std::string arguments, message;
    };
    for (const Case &c :
         {Case{"--replay " + path("huge.cap"),
               "huge.cap: a time step of 53375995.6 days, more than a day, at byte 80"},
          Case{"--replay " + path("huge.cap") + " --speed 0",
               "huge.cap: a time step of 53375995.6 days, more than a day, at byte 80"},
          Case{"--replay " + path("good.cap") + " --speed nan",
               "--speed: wants a speed factor above 0 up to 1000000, or 0 for at once, got "
               "\"nan\""},
          Case{"--replay " + path("good.cap") + " --speed -2", "got \"-2\""}}) {
        SCOPED_TRACE(c.arguments);
        const auto ran = testing::runTool(testing::shellCommand(monitor + " " + c.arguments),
                                          {.output = path("out"), .errors = path("err")}, "", 30s);
        ASSERT_TRUE(ran.status) << "ended within 30 s";
        EXPECT_EQ(ran.status, 2) << read("err");
        EXPECT_NE(read("err").find(c.message), std::string::npos) << read("err");
    }
}

// A capture whose file stops taking bytes (here a FIFO whose reader left)
// says so at once, while the monitor goes on, and again in the summary.
TEST_F(AnalysisCli, ACaptureThatFailsSaysSoAtOnceAndInTheSummary)
{
    ASSERT_EQ(::mkfifo(path("cap.fifo").c_str(), 0600), 0);
    // The reader takes the header and a little more, then goes.
    const testing::ToolProcess reader({"head", "-c", "80", path("cap.fifo")},
                                      {.output = "/dev/null"});
    startCamera("--json --summary --capture " + path("cap.fifo"), "live.json");
    const std::string pan = panTilt("05", 'C', '6', '0');
    bool told = false;
    for (int i = 0; i < 100 && !told; ++i) {
        send(pan);
        std::this_thread::sleep_for(100ms);
        told = read("live.json").find("cannot write the capture") != std::string::npos;
    }
    EXPECT_TRUE(told) << "told while listening: " << read("live.json");
    EXPECT_NE(read("live.json").find("; the capture ends there, the monitor goes on"),
              std::string::npos)
        << read("live.json");
    EXPECT_FALSE(camera_->wait(nullptr, 0s)) << "still listening";
    stopCamera();
    // Standard output's JSON rows, without standard error's.
    std::istringstream rows(read("live.json"));
    std::string json;
    for (std::string row; std::getline(rows, row);)
        if (row.rfind('{', 0) == 0)
            json += row + "\n";
    const auto s = lastLine(json)["summary"];
    EXPECT_NE(s["capture_failure"].get<std::string>().find("cap.fifo: cannot write the capture"),
              std::string::npos)
        << s.dump();
    EXPECT_GE(s["line"]["telegrams"].get<int>(), 2) << "the analysis went on";
}

// A capture whose FIFO reader stops reading (a stalled program): the monitor
// goes on decoding, and a signal still ends it. A reader far behind fails
// the capture at once; one a little behind gets its last bytes for 2 s
// after the signal. Either failure is told on standard error and in the
// summary.
TEST_F(AnalysisCli, ACaptureWhoseReaderStallsHoldsUpNeitherTheMonitorNorASignal)
{
    struct Case {
        const char *name;
        std::size_t bytes; // sent on the line while nobody reads the capture
        std::string told;  // in standard error and the summary
        bool whileListening;
    };
    const std::vector<Case> cases{
        {"far behind", 3 * 1024 * 1024, "cannot write the capture: its reader took nothing more",
         true},
        {"a little behind", 256 * 1024,
         "cannot write the capture: its reader did not take its last", false},
    };
    const std::string pan = panTilt("05", 'C', '6', '0');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fifo = path("stalled.fifo");
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        startCamera("--json --summary --capture " + fifo, "stalled.json");
        ASSERT_EQ(::fcntl(line_, F_SETFL, ::fcntl(line_, F_GETFL) | O_NONBLOCK), 0);
        // A monitor held up by its capture would stop reading the line,
        // and this write would not get through.
        std::string telegrams;
        while (telegrams.size() < c.bytes)
            telegrams += pan;
        std::size_t sent = 0;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (sent < telegrams.size() && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = ::write(line_, telegrams.data() + sent,
                                      std::min<std::size_t>(4096, telegrams.size() - sent));
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else
                std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(sent, telegrams.size())
            << "the monitor took the whole line: " << read("stalled.json");
        if (c.whileListening) {
            bool told = false;
            for (int i = 0; i < 600 && !told; ++i) {
                std::this_thread::sleep_for(50ms);
                told = read("stalled.json").find(c.told) != std::string::npos;
            }
            EXPECT_TRUE(told) << "told while listening: " << read("stalled.json");
            EXPECT_FALSE(camera_->wait(nullptr, 0s)) << "still listening";
        }
        stopCamera();
        const std::string out = read("stalled.json");
        EXPECT_NE(out.find("ptzmon: error: " + fifo + ": " + c.told), std::string::npos) << out;
        std::istringstream rows(out);
        std::string json;
        for (std::string row; std::getline(rows, row);)
            if (row.rfind('{', 0) == 0)
                json += row + "\n";
        ASSERT_FALSE(json.empty()) << out;
        const auto s = lastLine(json)["summary"];
        EXPECT_NE(s["capture_failure"].get<std::string>().find(c.told), std::string::npos)
            << s.dump();
        EXPECT_GT(s["line"]["telegrams"].get<std::size_t>(), telegrams.size() / pan.size() / 2)
            << "the analysis went on";
        ::close(reader);
    }
}

// The scan on a real terminal: a pseudo-terminal takes any baud rate but no
// parity, so the settings with parity are refused and those without all
// hear the telegrams written into it.
TEST_F(AnalysisCli, TheBaudScanTriesEverySettingOnARealTerminal)
{
    // Non-blocking: a full terminal (nobody reading between settings) must
    // not hold the writer up.
    const int controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(controller, 0);
    ASSERT_EQ(::grantpt(controller), 0);
    ASSERT_EQ(::unlockpt(controller), 0);
    const std::string terminal = ::ptsname(controller);
    std::atomic<bool> done{false};
    std::thread host([&] {
        const std::string telegram = menuKey("05", 'A');
        while (!done) {
            [[maybe_unused]] const auto written =
                ::write(controller, telegram.data(), telegram.size());
            std::this_thread::sleep_for(20ms);
        }
    });
    const std::string out = run(monitor + " --baud-scan --dwell-ms 300 --json --port " + terminal);
    done = true;
    host.join();
    ::close(controller);

    std::istringstream lines(out);
    std::vector<nlohmann::json> settings;
    nlohmann::json last;
    for (std::string line; std::getline(lines, line);) {
        last = nlohmann::json::parse(line);
        if (last.value("event", "") == "baud_scan")
            settings.push_back(last);
    }
    ASSERT_EQ(settings.size(), 15u) << out;
    for (const auto &r : settings) {
        const std::string line = r["line"];
        if (line.find("8N1") != std::string::npos) {
            EXPECT_TRUE(r["clean"].get<bool>()) << r.dump();
            EXPECT_GT(r["telegrams"].get<int>(), 0) << r.dump();
        } else {
            EXPECT_FALSE(r["error"].is_null()) << "a pty takes no parity: " << r.dump();
        }
    }
    const std::string best = last["baud_scan"]["best"];
    EXPECT_NE(best.find(",8N1"), std::string::npos) << last.dump();
}

} // namespace
} // namespace ptztools
