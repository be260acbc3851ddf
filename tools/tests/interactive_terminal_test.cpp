// ptzhost --interactive in a real terminal: tmux types the keys and reads
// the screen, ptzmon --virtual is the camera at the other end of the line
// and tells, in JSON, which telegrams arrived. Covers a short session, the
// stops on every way out (q, Ctrl-C, SIGTERM, SIGHUP, the terminal closing,
// the port failing) and the refresh that keeps a motion alive.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPatience = 30s; // for anything to show; a slow machine under valgrind

const std::string host = PTZHOST;
const std::string monitor = PTZMON;
const std::string driver = DRIVER;

// One word for sh, whatever the text holds.
std::string shellWord(const std::string &text)
{
    std::string word = "'";
    for (char ch : text)
        word += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return word + "'";
}

// Runs a command line; its standard output.
std::string output(const std::string &command)
{
    return ptztools::testing::runTool(ptztools::testing::shellCommand(command + " 2>&1"), {})
        .output;
}

bool eventually(const std::function<bool()> &condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool haveTmux()
{
    return ptztools::testing::runTool(
               ptztools::testing::shellCommand("command -v tmux >/dev/null 2>&1"), {})
               .status == 0;
}

class InteractiveTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTmux()) {
            if (const char *ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true")
                FAIL() << "tmux is missing (scripts/install-deps.sh installs it)";
            GTEST_SKIP() << "tmux is not installed (apt-get install tmux): the interactive mode "
                            "is not tested in a terminal";
        }
        dir_ = scratch_.dir();
        link_ = (dir_ / "camera").string();
        freshLine();
    }

    void TearDown() override
    {
        if (dir_.empty())
            return;
        output(tmux() + " kill-server");
        stopMonitor();
    }

    // A new virtual camera, and no host yet.
    void freshLine()
    {
        output(tmux() + " kill-server");
        stopMonitor();
        startMonitor();
        ASSERT_TRUE(eventually([&] { return fs::is_symlink(link_); }))
            << "ptzmon made no terminal: " << read("monitor.json");
    }

    std::string read(const std::string &name) const
    {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void startMonitor()
    {
        monitor_ = std::make_unique<ptztools::testing::ToolProcess>(
            std::vector<std::string>{monitor, "--virtual", "--json", "--link", link_},
            ptztools::testing::ToolStreams{.input = "/dev/null",
                                           .output = (dir_ / "monitor.json").string()});
    }

    void stopMonitor()
    {
        if (!monitor_)
            return;
        monitor_->signal(SIGINT);
        monitor_->wait();
        monitor_.reset();
    }

    std::string tmux() const
    {
        return "tmux -S " + shellWord((dir_ / "tmux").string()) + " -f /dev/null";
    }

    // Starts ptzhost in a new terminal of 120 by 40, on the virtual camera.
    // The shell around it outlives it to write its exit status (tmux leaves
    // some ended panes unreaped, without one); it ignores the signals that
    // reach it with ptzhost, which sets its own handlers.
    void startHost(const std::string &options)
    {
        const std::string status = (dir_ / "status").string();
        fs::remove(status);
        std::string command = "trap '' INT TERM HUP QUIT; " + host + " --interactive " + options +
                              " --port " + shellWord(link_) + " " + shellWord(driver) +
                              "; echo $? >" + shellWord(status);
        std::string out = output(tmux() +
                                 " start-server \\; set-option -g remain-on-exit on \\; "
                                 "new-session -d -s host -x 120 -y 40 " +
                                 shellWord(command));
        ASSERT_TRUE(out.empty()) << out;
        ASSERT_TRUE(eventually([&] { return screen().find("camera 1") != std::string::npos; }))
            << screen();
        const std::string shell = pane("#{pane_pid}");
        ASSERT_TRUE(eventually([&] {
            std::ifstream in("/proc/" + shell + "/task/" + shell + "/children");
            return static_cast<bool>(in >> hostPid_);
        }));
    }

    void keys(const std::string &tmuxKeys) { output(tmux() + " send-keys -t host " + tmuxKeys); }
    // The screen, and for a host that has ended, what it printed before.
    std::string screen() { return output(tmux() + " capture-pane -p -S - -t host"); }
    std::string pane(const std::string &format)
    {
        std::string out = output(tmux() + " display-message -p -t host " + shellWord(format));
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // "01 pan right step 6, tilt stop" for every telegram the camera got.
    std::vector<std::string> arrived() const
    {
        std::vector<std::string> telegrams;
        std::istringstream lines(read("monitor.json"));
        for (std::string line; std::getline(lines, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || j.value("event", "") != "telegram")
                continue;
            telegrams.push_back(j.value("address", "?") + " " + j.value("meaning", "?"));
        }
        return telegrams;
    }

    // Waits until `expected` have all arrived, then checks that nothing
    // else has.
    void expectArrived(const std::vector<std::string> &expected)
    {
        EXPECT_TRUE(eventually([&] { return arrived().size() >= expected.size(); }))
            << "still waiting for telegrams; screen:\n"
            << screen();
        EXPECT_EQ(arrived(), expected);
    }

    void expectOnScreen(const std::string &text)
    {
        EXPECT_TRUE(eventually([&] { return screen().find(text) != std::string::npos; }))
            << "not on the screen: " << text << "\n"
            << screen();
    }

    // Waits for ptzhost to end; its exit status.
    std::string exitStatus()
    {
        std::string status;
        EXPECT_TRUE(eventually([&] {
            status = read("status");
            return !status.empty() && status.back() == '\n';
        })) << screen();
        while (!status.empty() && status.back() == '\n')
            status.pop_back();
        return status;
    }

    ptztools::testing::ScratchDir scratch_{"ptz_tmux"};
    fs::path dir_;
    std::string link_;
    std::unique_ptr<ptztools::testing::ToolProcess> monitor_;
    pid_t hostPid_ = -1;
};

struct Step {
    std::string keys; // tmux send-keys arguments
    std::vector<std::string> telegrams;
    std::string screen; // shown afterwards, if not empty
};

TEST_F(InteractiveTerminal, AShortSessionSendsWhatEachKeyMeansAndQuitStopsEveryCamera)
{
    // No refresh during the session, so that every telegram is a key's.
    startHost("--refresh-ms 3600000");
    const std::vector<Step> steps{
        {"Right", {"01 pan right step 6, tilt stop"}, "motion: pan right at step 6"},
        {"Up", {"01 pan right step 6, tilt up step 6"}, "pan right, tilt up at step 6"},
        {"+", {"01 pan right step 7, tilt up step 7"}, "speed step 7 of 0-15 (host speed 1514)"},
        {"PPage", {"01 pan right step 7, tilt up step 7", "01 zoom in"}, "zoom in"},
        {"f", {"01 focus far"}, "focus far"},
        {"Space",
         {"01 pan/tilt stop", "01 zoom/focus stop", "01 zoom/focus stop"},
         "motion: stopped"},
        {"m", {"01 menu open"}, "MENU: arrows send NORTH/SOUTH/WEST/EAST"},
        {"Up", {"01 menu key NORTH"}, ""},
        {"Enter", {"01 menu key OK"}, ""},
        {"m", {"01 menu close"}, ""},
        {"-l 65g", {}, "go to preset 65: result -2 (refused)"},
        {"-l 12g", {}, "go to preset 12: the driver accepted it and sent nothing"},
        {"c 3 Enter", {}, "camera 3 selected"},
        {"Left", {"03 pan left step 7, tilt stop"}, ""},
    };
    std::vector<std::string> expected;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.keys);
        keys(step.keys);
        expected.insert(expected.end(), step.telegrams.begin(), step.telegrams.end());
        if (!step.screen.empty())
            expectOnScreen(step.screen);
        expectArrived(expected);
    }
    // The meaning of the last telegram is on the screen too.
    expectOnScreen("pan left step 7, tilt stop  <STX>AD03;GCF:2021368:2022700<ETX>");

    keys("q");
    EXPECT_EQ(exitStatus(), "0");
    // Camera 1 moved and focused: both are stopped again (its pan/tilt stop
    // sends nothing, the driver knows it idle); camera 3 only moved.
    expected.insert(expected.end(), {"01 zoom/focus stop", "03 pan/tilt stop"});
    expectArrived(expected);
    expectOnScreen("ptzhost: stopped before closing:");
}

// The window made narrower and then wider while nothing is typed: the
// screen is drawn anew at each size, every row in the form that fits, the
// telegram's line keeping the call's answer.
TEST_F(InteractiveTerminal, AResizedWindowIsDrawnAnewInTheFormsThatFit)
{
    startHost("--refresh-ms 3600000");
    keys("Right");
    expectArrived({"01 pan right step 6, tilt stop"});
    const auto lastRow = [&] {
        std::string shown = output(tmux() + " capture-pane -p -t host");
        while (!shown.empty() && shown.back() == '\n')
            shown.pop_back();
        return shown.substr(shown.rfind('\n') + 1);
    };
    const struct {
        int columns, rows;
        std::string help; // the last row
        std::string telegram;
    } sizes[]{
        {60, 20, "m menu  Enter OK  Esc leave  N g preset  c N Enter camera",
         "s cam 1 pan right step 6, tilt stop (move 954 0 0 -> 0)"},
        {40, 16, "m menu  N g preset  c N Enter camera", "1 pan right step 6, tilt stop -> 0"},
        {100, 30, "m menu  s menu S  Enter OK  Esc leave menu  N g preset N  c N Enter camera N",
         "s cam 1   pan right step 6, tilt stop  (move 954 0 0 -> 0)"},
    };
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.columns << " columns");
        output(tmux() + " resize-window -t host -x " + std::to_string(size.columns) + " -y " +
               std::to_string(size.rows));
        EXPECT_TRUE(eventually([&] { return lastRow() == size.help; })) << screen();
        expectOnScreen(size.telegram);
    }
    keys("q");
    EXPECT_EQ(exitStatus(), "0");
}

TEST_F(InteractiveTerminal, EveryWayOutStopsPanTiltZoomAndFocusAfterRefreshesKeptTheMotionAlive)
{
    // The exit status: 128 + the signal's number; a terminal gone is a hang-up.
    const std::pair<std::string, std::string> ways[]{{"q", "0"},
                                                     {"Ctrl-C", "130"},
                                                     {"SIGTERM", "143"},
                                                     {"SIGHUP", "129"},
                                                     {"the terminal closing", "129"}};
    for (const auto &[way, status] : ways) {
        SCOPED_TRACE(way);
        freshLine(); // each way out on a camera line of its own
        startHost("--refresh-ms 500");
        keys("Right PPage n"); // at once: no refresh comes between them
        // The timer renews pan/tilt and zoom (not the focus) while they last.
        const std::vector<std::string> moving{"01 pan right step 6, tilt stop",
                                              "01 pan right step 6, tilt stop",
                                              "01 zoom in",
                                              "01 focus near",
                                              "01 pan right step 6, tilt stop",
                                              "01 zoom in"};
        EXPECT_TRUE(eventually([&] { return arrived().size() >= moving.size(); })) << screen();
        std::vector<std::string> got = arrived();
        ASSERT_GE(got.size(), moving.size());
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 6), moving);

        if (way == "q")
            keys("q");
        else if (way == "Ctrl-C")
            keys("C-c");
        else if (way == "SIGTERM")
            ::kill(hostPid_, SIGTERM);
        else if (way == "SIGHUP")
            ::kill(hostPid_, SIGHUP);
        else
            output(tmux() + " kill-pane -t host");
        EXPECT_EQ(exitStatus(), status);

        // What arrived last: pan/tilt and zoom stopped by one call, then the
        // focus; and after them nothing, not even a refresh.
        const std::vector<std::string> stops{"01 pan/tilt stop", "01 zoom/focus stop",
                                             "01 zoom/focus stop"};
        EXPECT_TRUE(eventually([&] {
            got = arrived();
            return got.size() >= stops.size() &&
                   std::equal(stops.begin(), stops.end(), got.end() - 3);
        })) << nlohmann::json(arrived()).dump(1);
        stopMonitor();
        EXPECT_EQ(arrived(), got);
    }
}

// Typed at an interactive shell with job control, with no SCRIPT and no
// --interactive: the full screen is the default; and Ctrl-Z, which would
// suspend a program there, leaves the host running with the camera moving.
TEST_F(InteractiveTerminal, TypedAtAShellItIsTheDefaultAndCtrlZLeavesItRunning)
{
    std::string out = output(
        tmux() +
        " new-session -d -s host -x 120 -y 40 'HISTFILE=/dev/null exec bash --norc --noprofile -i'");
    ASSERT_TRUE(out.empty()) << out;
    keys("-l " + shellWord(host + " --refresh-ms 3600000 --port " + link_ + " " + driver));
    keys("Enter");
    expectOnScreen("camera 1");
    keys("Right");
    expectArrived({"01 pan right step 6, tilt stop"});
    keys("C-z");
    keys("+");
    expectArrived({"01 pan right step 6, tilt stop", "01 pan right step 7, tilt stop"});
    keys("q");
    // It only moved: the stop is the pan/tilt stop alone.
    expectArrived(
        {"01 pan right step 6, tilt stop", "01 pan right step 7, tilt stop", "01 pan/tilt stop"});
}

TEST_F(InteractiveTerminal, APortThatFailsEndsTheHostWithAnErrorAfterTheStopCalls)
{
    startHost("--refresh-ms 3600000");
    keys("Right");
    expectArrived({"01 pan right step 6, tilt stop"});
    stopMonitor(); // the line goes dead: the host notices at once
    EXPECT_EQ(exitStatus(), "2");
    expectOnScreen("ptzhost: error: " + link_ + ": the line is gone");
    expectOnScreen(
        "stop calls made before closing (the port had failed: nothing reached the line)");
    expectOnScreen("pan/tilt stop");
}

// --joystick in the real program with no controller connected: the mode
// starts, says so, and the keys drive as before; q stops what they moved.
using JoystickTerminal = InteractiveTerminal;

TEST_F(JoystickTerminal, WithNoControllerTheModeStartsSaysSoAndTheKeysStillDrive)
{
    startHost("--joystick --joystick-curve exponential --refresh-ms 3600000");
    expectOnScreen("joystick: no controller connected: plug one in, it is picked up");
    expectOnScreen("stick pan/tilt  LT/RT zoom  LB/RB focus");
    keys("Up");
    expectArrived({"01 pan stop, tilt up step 6"});
    keys("q");
    EXPECT_EQ(exitStatus(), "0");
    expectArrived({"01 pan stop, tilt up step 6", "01 pan/tilt stop"});
}

// Escape sequences the mode does not know (a title string, a mouse report,
// a bracketed paste), typed as raw bytes, are swallowed whole: the q, m and
// spaces in them neither quit, open the menu nor stop anything.
TEST_F(InteractiveTerminal, UnknownEscapeSequencesAreSwallowedWhole)
{
    startHost("--refresh-ms 3600000");
    keys("Right");
    expectArrived({"01 pan right step 6, tilt stop"});
    // ESC ] 0 ; q BEL, ESC [ M space q m, ESC [ 200 ~ " m q" ESC [ 201 ~
    keys("-H 1b 5d 30 3b 71 07 1b 5b 4d 20 71 6d 1b 5b 32 30 30 7e 20 6d 71 1b 5b 32 30 31 7e");
    keys("Up");
    expectArrived({"01 pan right step 6, tilt stop", "01 pan right step 6, tilt up step 6"});
    keys("q");
    EXPECT_EQ(exitStatus(), "0");
}

// A terminal type this machine does not know: a clear error and status 2,
// not ncurses ending the process (and, under ASan, nothing leaked).
TEST_F(InteractiveTerminal, AnUnknownTerminalTypeIsAClearSetUpError)
{
    const std::string status = (dir_ / "status").string();
    const std::string command = "TERM=bogus " + host + " --interactive --port " + shellWord(link_) +
                                " " + shellWord(driver) + "; echo $? >" + shellWord(status);
    output(tmux() +
           " start-server \\; set-option -g remain-on-exit on \\; new-session -d -s "
           "host -x 120 -y 40 " +
           shellWord(command));
    EXPECT_EQ(exitStatus(), "2");
    expectOnScreen("ptzhost: error: interactive mode: cannot drive this terminal: TERM=bogus is "
                   "not a terminal type this machine knows");
    EXPECT_TRUE(arrived().empty());
}

} // namespace
