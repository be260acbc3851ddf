// ptzhost.exe and ptzmon.exe under Wine on a COM port whose far end this
// test holds: a pseudo-terminal, given to Wine as COMn through a link in the
// prefix's dosdevices. What the host sends must arrive byte for byte, its
// refreshes must come while a motion lasts, and the camera must be stopped
// at the end of the script and on Ctrl-C (SIGINT to Wine, which hands it to
// the program as the console's Ctrl-C). The monitor must decode what the
// test writes, and be a virtual camera on a COM port.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The camera's telegrams for camera 1: pan right at step 6 (host speed
// 1201), and pan/tilt stop.
const std::string kPanRight6 = "\x02"
                               "AD01;GCF:202136C:2022600\x03";
const std::string kPanTiltStop = "\x02"
                                 "AD01;GCF:2021364:2022000\x03";

// A path of this machine as the Windows program names it: Wine's drive Z:
// is the root directory.
std::string windowsPath(std::string path)
{
    for (char &c : path)
        c = c == '/' ? '\\' : c;
    return "Z:" + path;
}

const std::string kDriver = windowsPath(DRIVER_DLL);

fs::path winePrefix()
{
    const char *prefix = std::getenv("WINEPREFIX");
    return prefix == nullptr ? fs::path() : fs::path(prefix);
}

// A pseudo-terminal in raw mode, reachable under Wine as COM<number>. The
// test's side reads in the background everything that arrives.
class WineComPort {
public:
    explicit WineComPort(int number) : name_("COM" + std::to_string(number))
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        const std::string terminal = ::ptsname(master_);
        // Raw, at a speed other than the camera's, so that the program's
        // setting of 9600 baud shows when it has opened the port.
        termios raw{};
        ::tcgetattr(master_, &raw);
        ::cfmakeraw(&raw);
        ::cfsetspeed(&raw, B38400);
        ::tcsetattr(master_, TCSANOW, &raw);
        // Keeps the terminal end open between the programs' opens, so that
        // the test's reads see no hang-up.
        holder_ = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        link_ = winePrefix() / "dosdevices" / ("com" + std::to_string(number));
        std::error_code ec;
        fs::remove(link_, ec);
        fs::create_symlink(terminal, link_, ec);
        EXPECT_FALSE(ec) << link_ << ": " << ec.message();
        reader_ = std::thread([this] { readAll(); });
    }
    ~WineComPort()
    {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        std::error_code ec;
        fs::remove(link_, ec);
        ::close(holder_);
        ::close(master_);
    }
    WineComPort(const WineComPort &) = delete;
    WineComPort &operator=(const WineComPort &) = delete;

    const std::string &name() const { return name_; }
    std::string arrived()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return arrived_;
    }
    // Waits (generously) until `bytes` have arrived.
    bool waitFor(const std::string &bytes, std::chrono::seconds limit = 60s)
    {
        for (auto end = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
            if (arrived().find(bytes) != std::string::npos)
                return true;
        }
        return false;
    }
    // Waits until a program has opened the port and set the camera's 9600
    // baud on it.
    bool waitForTheCamerasSpeed(std::chrono::seconds limit = 60s)
    {
        for (auto end = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
            termios now{};
            if (::tcgetattr(master_, &now) == 0 && ::cfgetospeed(&now) == B9600)
                return true;
        }
        return false;
    }
    void write(const std::string &bytes)
    {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

private:
    void readAll()
    {
        char buffer[512];
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0 || (p.revents & POLLIN) == 0)
                continue;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard<std::mutex> hold(lock_);
                arrived_.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }

    std::string name_;
    int master_ = -1, holder_ = -1;
    fs::path link_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::string arrived_;
};

// A Windows program under Wine, its standard input from a file, its output
// collected in files of the scratch directory, in a process group of its
// own (the test's own signals stay with the test) and with no display.
// Standard input as a pipe that the test writes when it pleases.
struct PipedInput {};

class WineProgram {
public:
    WineProgram(const fs::path &scratch, const std::vector<std::string> &arguments,
                const std::string &input = "")
        : out_(scratch / "stdout"), err_(scratch / "stderr")
    {
        const fs::path in = scratch / "stdin";
        std::ofstream(in, std::ios::binary) << input;
        start(arguments, in.string());
    }
    WineProgram(const fs::path &scratch, const std::vector<std::string> &arguments, PipedInput)
        : out_(scratch / "stdout"), err_(scratch / "stderr")
    {
        start(arguments, "");
    }
    // Piped input only.
    void write(const std::string &text) { ASSERT_TRUE(program_->write(text)); }
    void closeInput() { program_->closeInput(); }

    void signal(int number) { program_->signal(number); }
    // The exit status, or -1 when the program did not end in time.
    int wait(std::chrono::seconds limit = 90s)
    {
        return program_->wait(nullptr, limit).value_or(-1);
    }
    std::string out() const { return read(out_); }
    std::string err() const { return read(err_); }

private:
    void start(const std::vector<std::string> &arguments, const std::string &input)
    {
        std::vector<std::string> argv{WINE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        program_ = std::make_unique<ptztools::testing::ToolProcess>(
            argv, ptztools::testing::ToolStreams{.input = input,
                                                 .output = out_.string(),
                                                 .errors = err_.string(),
                                                 .environment = {"DISPLAY"},
                                                 .ownProcessGroup = true});
    }
    static std::string read(const fs::path &file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path out_, err_;
    std::unique_ptr<ptztools::testing::ToolProcess> program_;
};

// The bytes of every telegram the host reports, in order, from its --json
// report; and how many of them its refresh timer sent.
struct HostTelegrams {
    std::string bytes;
    int refreshes = 0;
};

HostTelegrams reportedTelegrams(const std::string &jsonLines)
{
    HostTelegrams found;
    std::istringstream lines(jsonLines);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("event", "") != "telegram")
            continue;
        std::istringstream hex(j.value("hex", ""));
        for (unsigned byte = 0; hex >> std::hex >> byte;)
            found.bytes += static_cast<char>(byte);
        if (j.value("cause", "").find("256") != std::string::npos ||
            j.value("cause", "").find("refresh") != std::string::npos)
            ++found.refreshes;
    }
    return found;
}

class WineTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(winePrefix().empty()) << "WINEPREFIX is not set";
        ASSERT_TRUE(fs::is_directory(winePrefix() / "dosdevices")) << winePrefix();
        std::string pattern = (fs::current_path() / "wine-com-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
    fs::path scratch_;
};

TEST_F(WineTools, HostOnAComPortSendsExactBytesAndRefreshesWhileTheMotionLasts)
{
    WineComPort port(7);
    // A motion for 2 s with a refresh every 250 ms: some eight refreshes.
    WineProgram host(scratch_,
                     {PTZHOST_EXE, "--json", "--refresh-ms", "250", "--port", port.name(), kDriver},
                     "camera 1\nmove 1201 0 0\nwait 2000\nmove 0 0 0\n");
    ASSERT_EQ(host.wait(), 0) << host.err();
    ASSERT_TRUE(port.waitFor(kPanTiltStop, 10s)) << host.out();
    const HostTelegrams sent = reportedTelegrams(host.out());
    EXPECT_EQ(port.arrived(), sent.bytes) << host.out();
    EXPECT_EQ(port.arrived().rfind(kPanRight6, 0), 0u) << "the motion comes first";
    EXPECT_EQ(port.arrived().substr(port.arrived().size() - kPanTiltStop.size()), kPanTiltStop);
    EXPECT_GE(sent.refreshes, 3) << host.out();
    EXPECT_LE(sent.refreshes, 9) << host.out();
    std::string refreshes;
    for (int i = 0; i < sent.refreshes; ++i)
        refreshes += kPanRight6;
    EXPECT_EQ(port.arrived(), kPanRight6 + refreshes + kPanTiltStop);
}

TEST_F(WineTools, TheScriptsEndStopsACameraStillMoving)
{
    WineComPort port(12);
    WineProgram host(scratch_, {PTZHOST_EXE, "--port", port.name(), kDriver},
                     "camera 1\nmove 1201 0 0\nwait 500\n");
    EXPECT_EQ(host.wait(), 0) << host.out() << host.err();
    ASSERT_TRUE(port.waitFor(kPanTiltStop, 10s)) << host.out();
    const std::string arrived = port.arrived();
    EXPECT_EQ(arrived.rfind(kPanRight6, 0), 0u);
    EXPECT_EQ(arrived.substr(arrived.size() - kPanTiltStop.size()), kPanTiltStop);
}

// No --port: a dry run, as on Linux. Until the script's first line comes,
// and after a wait, the loop has nothing of its own to wait on but the
// script, which a thread reads.
TEST_F(WineTools, AScriptWithoutAPortIsADryRun)
{
    WineProgram host(scratch_, {PTZHOST_EXE, kDriver}, PipedInput{});
    std::this_thread::sleep_for(1500ms);
    host.write("camera 1\nmove 1201 0 0\nwait 300\n");
    std::this_thread::sleep_for(1000ms);
    host.closeInput();
    EXPECT_EQ(host.wait(), 0) << host.out() << host.err();
    for (const char *expected : {"pan right step 6, tilt stop", "pan/tilt stop",
                                 "the end of the script: stopped camera 1, which was still moving"})
        EXPECT_NE(host.out().find(expected), std::string::npos) << expected << "\n" << host.out();
}

TEST_F(WineTools, CtrlCStopsTheCameraBeforeTheHostEnds)
{
    WineComPort port(8);
    WineProgram host(scratch_, {PTZHOST_EXE, "--port", port.name(), kDriver},
                     "camera 1\nmove 1201 0 0\nwait 600000\n");
    ASSERT_TRUE(port.waitFor(kPanRight6)) << host.err();
    host.signal(SIGINT);
    EXPECT_EQ(host.wait(), 130) << host.out() << host.err();
    const std::string arrived = port.arrived();
    ASSERT_GE(arrived.size(), kPanTiltStop.size());
    EXPECT_EQ(arrived.substr(arrived.size() - kPanTiltStop.size()), kPanTiltStop) << host.out();
}

// What ptzmon.exe on COMn makes of `bytes`, written once it has the port
// open and set up (it throws away what came before), until `last` shows;
// then it is ended with Ctrl-C.
std::string monitorHears(WineComPort &port, WineProgram &monitor, const std::string &bytes,
                         const std::string &last)
{
    EXPECT_TRUE(port.waitForTheCamerasSpeed()) << monitor.err();
    std::this_thread::sleep_for(500ms);
    port.write(bytes);
    for (int i = 0; i < 600 && monitor.out().find(last) == std::string::npos; ++i)
        std::this_thread::sleep_for(100ms);
    monitor.signal(SIGINT);
    EXPECT_EQ(monitor.wait(), 130) << monitor.err();
    return monitor.out();
}

TEST_F(WineTools, MonitorOnAComPortDecodesWhatArrives)
{
    WineComPort port(9);
    WineProgram monitor(scratch_, {PTZMON_EXE, "--json", "--port", port.name()});
    const std::string out = monitorHears(port, monitor, kPanRight6 + kPanTiltStop, "pan/tilt stop");
    // The port is asked for its receive errors after every read: a clean
    // line reports none.
    for (const char *meaning :
         {"pan right step 6, tilt stop", "pan/tilt stop", "\"summary\"", "\"framing_errors\":0,"})
        EXPECT_NE(out.find(meaning), std::string::npos) << meaning << "\n" << out << monitor.err();
}

TEST_F(WineTools, MonitorIsAVirtualCameraOnAComPort)
{
    WineComPort port(10);
    WineProgram camera(scratch_,
                       {PTZMON_EXE, "--virtual", "--timer-ms", "100", "--port", port.name()});
    // A motion that nobody renews: the camera flags it.
    const std::string out = monitorHears(port, camera, kPanRight6, "not renewed");
    for (const char *expected :
         {"virtual camera", "COM10", "pan right step 6, tilt stop", "cam 01: motion not renewed"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out << camera.err();
}

// A command line for sh, each word quoted.
std::string shellLine(const std::vector<std::string> &words)
{
    std::string line;
    for (const auto &word : words) {
        std::string quoted = "'";
        for (char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += (line.empty() ? "" : " ") + quoted + "'";
    }
    return line;
}

// ptzmon.exe reading a file only reads and prints: when its reader goes
// (`ptzmon.exe FILE | head -1`, the report much more than a pipe holds;
// Windows fails the write with the pipe broken or being closed) it ends at
// once and says nothing, with 141 as ptzmon on Linux.
TEST_F(WineTools, MonitorOfAFileWhoseReaderGoesEndsQuietly)
{
    std::string telegrams;
    for (int i = 0; i < 20000; ++i)
        telegrams += kPanRight6;
    const fs::path file = scratch_ / "line.bin";
    std::ofstream(file, std::ios::binary) << telegrams;
    const fs::path status = scratch_ / "status";
    const fs::path errors = scratch_ / "stderr";
    const auto ran = ptztools::testing::runTool(
        ptztools::testing::shellCommand("{ " +
                                        shellLine({WINE, PTZMON_EXE, windowsPath(file.string())}) +
                                        " 2>" + shellLine({errors.string()}) + "; echo $? >" +
                                        shellLine({status.string()}) + "; } | head -1"),
        {.environment = {"DISPLAY"}});
    EXPECT_EQ(ran.status, 0);
    EXPECT_GT(ran.output.size(), 1u) << "the report's first row";
    std::ifstream in(status);
    int code = -1;
    in >> code;
    EXPECT_EQ(code, 141);
    std::ifstream said(errors);
    std::stringstream text;
    text << said.rdbuf();
    EXPECT_EQ(text.str(), "");
}

// A Windows program in a console: Wine's console on a terminal that tmux
// holds (a server of its own, named after this test process), with no
// display. tmux types the keys and shows the screen as a user sees it.
class TmuxConsole {
public:
    // Starts `command` (wine, the program, its arguments) in a console of
    // `columns` by 30; its exit status goes to `statusFile`.
    TmuxConsole(const std::string &name, int columns, std::vector<std::string> command,
                fs::path statusFile)
        : socket_(name + "-" + std::to_string(::getpid())), status_(std::move(statusFile))
    {
        command.insert(command.begin(), {"env", "-u", "DISPLAY"});
        const std::string line = shellLine(command) + "; echo $? >" + shellLine({status_.string()});
        started_ = tmux("new-session -d -x " + std::to_string(columns) + " -y 30 " +
                        shellLine({line})) == 0;
    }
    ~TmuxConsole() { tmux("kill-server"); }
    TmuxConsole(const TmuxConsole &) = delete;
    TmuxConsole &operator=(const TmuxConsole &) = delete;

    bool started() const { return started_; }
    // Types a key, in tmux's names (Right, q, C-c).
    void keys(const std::string &key) { tmux("send-keys " + key); }
    // The screen's rows as they show now.
    std::string screen() const
    {
        return ptztools::testing::runTool({"tmux", "-L", socket_, "capture-pane", "-p"},
                                          {.errors = "/dev/null"})
            .output;
    }
    // The screen once `shows` says it holds what is waited for, or as it is
    // when `limit` has gone by.
    std::string waitForScreen(const std::function<bool(const std::string &)> &shows,
                              std::chrono::seconds limit = 120s) const
    {
        std::string shown = screen();
        for (const auto end = std::chrono::steady_clock::now() + limit;
             !shows(shown) && std::chrono::steady_clock::now() < end; shown = screen())
            std::this_thread::sleep_for(100ms);
        return shown;
    }
    // The program's exit status, or -1 when it has not ended within `limit`.
    int waitForStatus(std::chrono::seconds limit = 120s) const
    {
        for (const auto end = std::chrono::steady_clock::now() + limit;
             !fs::exists(status_) && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(100ms);
        // The shell writes the number and its line end at once; a file
        // caught half-written reads as no number yet.
        for (const auto end = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
            std::ifstream in(status_);
            int code = -1;
            if (in >> code)
                return code;
        }
        return -1;
    }

private:
    int tmux(const std::string &arguments) const
    {
        return ptztools::testing::runTool(
                   ptztools::testing::shellCommand("tmux -L " + socket_ + " " + arguments),
                   {.output = "/dev/null", .errors = "/dev/null"})
            .status.value_or(-1);
    }

    std::string socket_;
    fs::path status_;
    bool started_ = false;
};

// The console's size, and what its first and last rows start with there.
struct ConsoleSize {
    int columns = 100;
    std::string heading = "ptzhost  ";
    std::string help = "m menu  s menu S  Enter OK  Esc leave menu  N g preset N";
    std::string motionHelp = "hold: move, let go: stop";
};

// ptzhost.exe --interactive in a console, tmux typing the keys. Wine turns
// each key typed into a key's press and its release, so an arrow moves and
// stops again at once.
void interactiveSession(const fs::path &scratch, int comNumber,
                        const std::vector<std::string> &extraArguments,
                        const std::string &expectedOnScreen, const ConsoleSize &size = {})
{
    WineComPort port(comNumber);
    std::vector<std::string> command{WINE, PTZHOST_EXE};
    command.insert(command.end(), extraArguments.begin(), extraArguments.end());
    for (const std::string &word : {std::string("--port"), port.name(), kDriver})
        command.push_back(word);
    TmuxConsole console("ptz-wine-" + std::to_string(comNumber), size.columns, command,
                        scratch / "status");
    ASSERT_TRUE(console.started()) << "tmux";
    // The whole first screen, down to the key help on its last rows: a
    // capture taken while it is being drawn holds only its top.
    const std::string shown = console.waitForScreen([&](const std::string &text) {
        return text.find(expectedOnScreen) != std::string::npos &&
               text.find(size.help) != std::string::npos;
    });
    EXPECT_NE(shown.find(expectedOnScreen), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind(size.heading, 0), 0u) << "the screen's first row is its heading:\n"
                                                << shown;
    EXPECT_NE(shown.find(size.motionHelp), std::string::npos) << shown;
    // Every row fits: none runs on into the next.
    std::istringstream rows(shown);
    for (std::string row; std::getline(rows, row);)
        EXPECT_LE(row.size(), static_cast<std::size_t>(size.columns)) << row;
    console.keys("Right");
    EXPECT_TRUE(port.waitFor(kPanRight6 + kPanTiltStop)) << port.arrived() << console.screen();
    console.keys("q");
    EXPECT_EQ(console.waitForStatus(), 0) << console.screen();
}

TEST_F(WineTools, InteractiveModeInAConsoleMovesOnAKeyAndStopsOnItsRelease)
{
    interactiveSession(scratch_, 11, {}, "last telegrams:");
}

// A console of 60 columns: the rows in their shorter forms, the heading
// with the camera and the port, the help without its long words.
TEST_F(WineTools, InteractiveModeInANarrowConsoleFitsEachRowToItsWidth)
{
    interactiveSession(scratch_, 14, {}, "last telegrams:",
                       {60, "camera 1  port COM14  refresh 1500 ms",
                        "m menu  Enter OK  Esc leave  N g preset  c N Enter camera",
                        "arrows pan/tilt (hold)  space stop  +/- speed  q quit"});
}

// XInput, with no controller under Wine: the mode starts, says so, and the
// keys drive as before.
TEST_F(WineTools, InteractiveModeWithAJoystickAndNoControllerStillTakesTheKeys)
{
    interactiveSession(scratch_, 13, {"--joystick"}, "joystick: no controller connected");
}

// ptzmon.exe --summary in a console: the table is redrawn in place as
// telegrams come, the console told to take the cursor moves (virtual
// terminal processing), so that no escape sequence shows as text and no
// older drawing stays above the newer. Without that mode Wine's console
// shows the sequences as text ("[8F[J" before each drawing).
TEST_F(WineTools, MonitorSummaryInAConsoleIsRedrawnInPlace)
{
    WineComPort port(15);
    TmuxConsole console("ptz-wine-summary", 120,
                        {WINE, PTZMON_EXE, "--summary", "--port", port.name()},
                        scratch_ / "status");
    ASSERT_TRUE(console.started()) << "tmux";
    const auto count = [](const std::string &text, const std::string &what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // A whole table, down to its last row, with the line's figures as given.
    const auto table = [&](const std::string &line) {
        return [line, &count](const std::string &text) {
            return text.find(line) != std::string::npos &&
                   count(text, "(listening; Ctrl-C ends with the summary)") >= 1;
        };
    };
    // The port is open once the program has set it to the camera's speed.
    ASSERT_TRUE(port.waitForTheCamerasSpeed()) << console.screen();
    port.write(kPanRight6 + kPanTiltStop);
    std::string shown = console.waitForScreen(table("line: 52 bytes ("));
    ASSERT_TRUE(table("line: 52 bytes (")(shown)) << shown;
    port.write(kPanRight6 + kPanTiltStop);
    shown = console.waitForScreen(table("line: 104 bytes ("));
    ASSERT_TRUE(table("line: 104 bytes (")(shown)) << shown;
    EXPECT_NE(shown.find(", 4 telegrams"), std::string::npos) << shown;
    EXPECT_EQ(count(shown, "(listening;"), 1u) << "one table on the screen:\n" << shown;
    EXPECT_EQ(count(shown, "summary: "), 1u) << "one table on the screen:\n" << shown;
    EXPECT_EQ(count(shown, "line: 52 bytes"), 0u) << "the older drawing is gone:\n" << shown;
    for (const char *escape : {"\x1b", "[J", "F\x1b", "\xe2\x86\x90["}) // ESC, ED, CPL, a shown ESC
        EXPECT_EQ(shown.find(escape), std::string::npos) << "shown as text:\n" << shown;
    console.keys("C-c");
    EXPECT_EQ(console.waitForStatus(), 130) << console.screen();
}

} // namespace
