// ptzhost.exe and ptzmon.exe under Wine on a COM port whose far end this
// test holds: a pseudo-terminal, given to Wine as COMn through a link in the
// prefix's dosdevices. What the host sends must arrive byte for byte, its
// refreshes must come while a motion lasts, and the camera must be stopped
// at the end of the script and on Ctrl-C (SIGINT to Wine, which hands it to
// the program as the console's Ctrl-C). The monitor must decode what the
// test writes, and be a virtual camera on a COM port.
#include "wine_programs.h"

namespace {

using namespace ptztools::wine_testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

// The console's size, and what its first and last rows start with there.
struct ConsoleSize {
    int columns = 100;
    std::string heading = "ptzhost  ";
    std::string help = "m menu  s menu S  Enter OK  Esc leave menu  N g preset N";
    std::string motionHelp = "hold: move, let go: stop";
};

// ptzhost.exe --interactive in a console: Wine's console on a terminal that
// tmux holds, which types the keys. Wine turns each key typed into a key's
// press and its release, so an arrow moves and stops again at once.
void interactiveSession(const fs::path &scratch, int comNumber,
                        const std::vector<std::string> &extraArguments,
                        const std::string &expectedOnScreen, const ConsoleSize &size = {})
{
    WineComPort port(comNumber);
    const std::string socket =
        "ptz-wine-" + std::to_string(::getpid()) + "-" + std::to_string(comNumber);
    const fs::path status = scratch / "status";
    std::vector<std::string> command{"env", "-u", "DISPLAY", WINE, PTZHOST_EXE};
    command.insert(command.end(), extraArguments.begin(), extraArguments.end());
    for (const std::string &word : {std::string("--port"), port.name(), kDriver})
        command.push_back(word);
    const std::string host = shellLine(command) + "; echo $? >" + shellLine({status.string()});
    const auto tmux = [&](const std::string &arguments) {
        return ptztools::testing::runTool(
                   ptztools::testing::shellCommand("tmux -L " + socket + " " + arguments),
                   {.output = "/dev/null", .errors = "/dev/null"})
            .status.value_or(-1);
    };
    const auto screen = [&] {
        return ptztools::testing::runTool({"tmux", "-L", socket, "capture-pane", "-p"},
                                          {.errors = "/dev/null"})
            .output;
    };
    ASSERT_EQ(
        tmux("new-session -d -x " + std::to_string(size.columns) + " -y 30 " + shellLine({host})),
        0)
        << "tmux";
    // The whole first screen, down to the key help on its last rows: a
    // capture taken while it is being drawn holds only its top.
    const auto drawn = [&](const std::string &text) {
        return text.find(expectedOnScreen) != std::string::npos &&
               text.find(size.help) != std::string::npos;
    };
    std::string shown;
    for (int i = 0; i < 600 && !drawn(shown); ++i) {
        std::this_thread::sleep_for(100ms);
        shown = screen();
    }
    EXPECT_NE(shown.find(expectedOnScreen), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind(size.heading, 0), 0u) << "the screen's first row is its heading:\n"
                                                << shown;
    EXPECT_NE(shown.find(size.motionHelp), std::string::npos) << shown;
    // Every row fits: none runs on into the next.
    std::istringstream rows(shown);
    for (std::string row; std::getline(rows, row);)
        EXPECT_LE(row.size(), static_cast<std::size_t>(size.columns)) << row;
    tmux("send-keys Right");
    EXPECT_TRUE(port.waitFor(kPanRight6 + kPanTiltStop)) << port.arrived() << screen();
    tmux("send-keys q");
    for (int i = 0; i < 600 && !fs::exists(status); ++i)
        std::this_thread::sleep_for(100ms);
    std::ifstream exit(status);
    int code = -1;
    exit >> code;
    EXPECT_EQ(code, 0) << screen();
    tmux("kill-server");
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

} // namespace
