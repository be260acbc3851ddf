// The two programs as a user runs them: exit status and messages for bad
// libraries, scripts, ports and bytes; a record read back; and the virtual
// camera driven by ptzhost over its pseudo-terminal.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

class Cli : public ::testing::Test {
protected:
    std::string path(const std::string &name) const { return scratch_.path(name); }

    void write(const std::string &name, const std::string &text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string &name) const { return scratch_.read(name); }

    // Runs a shell command line with the given standard input.
    Outcome run(const std::string &command, const std::string &input = "") const
    {
        write("stdin", input);
        const auto ran = ptztools::testing::runTool(
            ptztools::testing::shellCommand(command),
            {.input = path("stdin"), .output = path("stdout"), .errors = path("stderr")});
        Outcome r;
        r.status = ran.status.value_or(-1);
        r.out = read("stdout");
        r.err = read("stderr");
        return r;
    }

    ptztools::testing::ScratchDir scratch_{"ptz_cli"};
};

const std::string host = PTZHOST;
const std::string monitor = PTZMON;
const std::string gateway = PTZONVIF;
const std::string driver = DRIVER;

struct CliCase {
    std::string command;
    std::string input;
    int status;
    std::string expected; // found in standard output or standard error
};

TEST_F(Cli, ExitStatusAndMessageForEveryKindOfFault)
{
    const std::vector<CliCase> cases{
        {host + " --help", "", 0, "Examples:"},
        {host + " describe --help", "", 0, "ptzhost describe"},
        {host + " --version", "", 0, "ptzhost " TOOL_VERSION "\n"},
        {monitor + " --version", "", 0, "ptzmon " TOOL_VERSION "\n"},
        // The driver's version is its file's: libNAME.so leads to libNAME.so.MAJOR.MINOR.PATCH.
        {host + " --version " + driver, "", 0,
         "driver " + driver + ": Panasonic WV-CS850 old, version " TOOL_VERSION "\n"},
        {host + " --version " + FAKE_WITHOUT_EXECUTE, "", 2,
         "the library does not export kivdll_execute"},
        // The driver need not be typed: PTZ_DRIVER names it, the command line wins over it,
        // and a lone file that is no library is the script.
        {"PTZ_DRIVER=" + driver + " " + host, "camera 1\nexec 102 65\n", 0, "exec 102 65 -> -2"},
        {"PTZ_DRIVER=" + driver + " " + host + " /dev/stdin", "camera 1\nexec 102 65\n", 0,
         "exec 102 65 -> -2"},
        {"PTZ_DRIVER=/nonexistent/driver.so " + host + " " + driver, "camera 1\nexec 102 65\n", 0,
         "exec 102 65 -> -2"},
        {"PTZ_DRIVER=/nonexistent/driver.so " + host, "", 2,
         "ptzhost: error: cannot load driver library /nonexistent/driver.so"},
        {"PTZ_DRIVER=" + driver + " " + host + " describe", "", 0,
         "models: Panasonic WV-CS850 old"},
        {"PTZ_DRIVER=" + driver + " " + host + " --version", "", 0,
         "driver " + driver + ": Panasonic WV-CS850 old"},
        {host, "", 2, "LIBRARY is required"},
        {host + " --refresh-ms 0 " + driver, "", 2, "--refresh-ms"},
        {host + " --refresh-ms abc " + driver, "", 2,
         "--refresh-ms: wants a whole number of milliseconds from 1 to 3600000, got \"abc\""},
        {host + " --key-repeat-ms 2.5 " + driver, "", 2,
         "--key-repeat-ms: wants a whole number of milliseconds from 0 to 10000, got \"2.5\""},
        {monitor + " --timer-ms -1", "", 2,
         "--timer-ms: wants a whole number of milliseconds from 1 to 3600000, got \"-1\""},
        {host + " --bogus " + driver, "", 2, "--bogus"},
        // A slip of the keyboard is answered with the name meant, on standard error.
        {host + " --prot x " + driver, "", 2,
         "ptzhost: error: unknown option --prot (did you mean --port?)"},
        {host + " describe --evnt x", "", 2,
         "ptzhost: error: unknown option --evnt (did you mean --event?)"},
        {host + " descirbe", "", 2,
         "ptzhost: error: 'descirbe' is no file; did you mean the subcommand 'describe'?"},
        {monitor + " --sumary", "", 2,
         "ptzmon: error: unknown option --sumary (did you mean --summary?)"},
        {monitor + " prots", "", 2,
         "ptzmon: error: 'prots' is no file; did you mean the subcommand"},
        {host + " /nonexistent/driver.so", "", 2,
         "ptzhost: error: cannot load driver library /nonexistent/driver.so"},
        {host + " " + FAKE_WITHOUT_EXECUTE, "", 2, "the library does not export kivdll_execute"},
        {host + " " + driver + " /nonexistent/script.ptz", "", 2,
         "/nonexistent/script.ptz: cannot open the script: No such file or directory"},
        {host + " " + driver, "camera 1\nmove 1 2\nexec 19 5\n", 1,
         "line 2: error: move takes 3 arguments, got 2"},
        {host + " " + driver, "camera 1\nexec 102 65\n", 0, "exec 102 65 -> -2"},
        // A camera number is its two-digit bus address, in every tool.
        {host + " " + driver, "camera -1\n", 1,
         "line 1: error: camera -1: camera numbers are 0 to 99 (the bus address)"},
        {host + " " + driver, "camera 99\ncamera 1000\n", 1,
         "line 2: error: camera 1000: camera numbers are 0 to 99 (the bus address)"},
        {host + " --camera 100 --interactive " + driver, "", 2,
         "--camera: camera 100: camera numbers are 0 to 99 (the bus address)"},
        {gateway + " --camera -1 --port /dev/null --user u --password-file p " + driver, "", 2,
         "--camera: camera -1: camera numbers are 0 to 99 (the bus address)"},
        // Script text reaches the terminal escaped, never as control codes.
        {host + " " + driver, "camera 1\nevent \x1b[2JOK\n", 0, "event \\x1B[2JOK press"},
        {host + " --port /dev/null " + driver, "", 2,
         "ptzhost: error: /dev/null: not a serial device or terminal"},
        // An empty port is a mistake, not a session without a line.
        {host + " --port '' " + driver, "camera 1\nmove 1201 0 0\n", 2, "--port: port \"\": empty"},
        {monitor + " --port ''", "", 2, "--port: port \"\": empty"},
        {monitor + " --virtual --listen ''", "", 2, "--listen: listen address \"\": empty"},
        // An empty script is an empty session.
        {host + " " + driver + " /dev/null", "", 0, "the end of the script; no camera to stop"},
        // Notepad's byte order mark, and lines ended by a lone CR.
        {host + " " + driver,
         "\xEF\xBB\xBF"
         "camera 1\rmove 1201 0 0\r\nmove 0 0 0\r",
         0, "line 3: cam 1: move 0 0 0 -> 0"},
        {host + " --port /nonexistent/tty " + driver, "", 2, "/nonexistent/tty: no such port ("},
        {monitor + " --port /nonexistent/tty", "", 2, "/nonexistent/tty: no such port ("},
        {host + " ports --bogus", "", 2, "--bogus"},
        {host + " " + FAKE_BROKEN_CAPS, "camera 1\nevent OK\n", 0,
         "capabilities: not well-formed XML"},
        {host + " --port /dev/null " + FAKE_BROKEN_CAPS, "", 2,
         "cannot open /dev/null: the capabilities give no line settings"},
        {host + " describe " + FAKE_BROKEN_CAPS, "", 0, "step 15: never"},
        {host + " describe " + driver, "", 0, "step  6: 954 to 1513"},
        {host + " --interactive " + driver, "", 2,
         "ptzhost: error: --interactive needs a terminal on standard input"},
        {host + " --interactive --json " + driver, "", 2,
         "ptzhost: error: --json cannot be used with --interactive"},
        {host + " --interactive " + driver + " script.ptz", "", 2, "--interactive excludes SCRIPT"},
        {host + " describe " + driver, "", 0,
         "command 102 accepts values 1 to 64, the declared preset range 1-64"},
        {monitor + " --help", "", 0, "Examples:"},
        {monitor + " /nonexistent/bytes", "", 2, "ptzmon: error: /nonexistent/bytes: cannot open"},
        {monitor + " --port /dev/null", "", 2, "/dev/null: not a serial device or terminal"},
        {monitor + " --link /tmp/x", "", 2, "--link requires --virtual"},
        {monitor + " --virtual --line 9600,8Q1", "", 2, "unsupported line settings"},
        {monitor,
         std::string("\x02"
                     "AD01;GC7:002194",
                     16) +
             "\x02",
         0, "truncated telegram (16 bytes) before the next STX"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        Outcome r = run(c.command, c.input);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.expected), std::string::npos) << r.out << r.err;
        if (c.status == 2) {
            EXPECT_NE(r.err, "") << "a set-up error is told on standard error";
        }
    }
}

TEST_F(Cli, APortAnotherProgramHoldsIsBusy)
{
    // The other program: this test, holding a terminal's lock as a second
    // ptzhost would.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    int held = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    for (const std::string &command :
         {host + " --port " + terminal + " " + driver, monitor + " --port " + terminal}) {
        Outcome r = run(command, "camera 1\nmove 1201 0 0\n");
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_NE(r.err.find(terminal + ": busy, another program has it open ("), std::string::npos)
            << r.err;
    }
    ::close(held);
    Outcome freed = run(host + " --port " + terminal + " " + driver, "camera 1\nevent OK\n");
    EXPECT_EQ(freed.status, 0) << freed.err;
    ::close(master);
}

TEST_F(Cli, BothToolsListThePortsAsJsonLines)
{
    for (const std::string &command : {host + " ports --json", monitor + " ports --json"}) {
        Outcome r = run(command);
        ASSERT_EQ(r.status, 0) << command << r.err;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            auto j = nlohmann::json::parse(line);
            EXPECT_EQ(j["event"], "port");
            EXPECT_TRUE(j["port"].is_string());
        }
    }
}

// Output that cannot be written is a failure in every mode of both tools,
// never a silent success.
// Help as a user reads it: wrapped to 80 columns when standard output is no
// terminal, each option with its value's name only (none of the parser's
// notes), a subcommand with its own options and no footer of its parent's.
TEST_F(Cli, HelpIsWrappedAndHoldsOnlyWhatTheUserTypes)
{
    const struct {
        std::string command;
        std::string footerStart; // the footer is laid out by hand
        std::vector<std::string> absent;
    } cases[] = {
        {host + " --help", "Script calls", {}},
        {host + " describe --help", "Example:", {"--port", "Script calls"}},
        {host + " ports --help", "", {"--record", "Script calls"}},
        {monitor + " --help", "Examples:", {}},
        {monitor + " ports --help", "", {"--summary", "Examples:"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome r = run(c.command);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string table =
            c.footerStart.empty() ? r.out : r.out.substr(0, r.out.find(c.footerStart));
        ASSERT_NE(table.find("--help"), std::string::npos) << r.out;
        std::istringstream lines(table);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80U) << line;
        for (const char *note : {"Needs:", "Excludes:", "MS:MS", ":FLOAT", ":{", "=700"})
            EXPECT_EQ(table.find(note), std::string::npos) << note << " in\n" << table;
        for (const auto &word : c.absent)
            EXPECT_EQ(r.out.find(word), std::string::npos) << word << " in\n" << r.out;
    }
}

// A full or closed standard output is a failure, told, in every mode. A
// pipe whose reader has gone is one too where the tool drives a line
// (ptzhost's session, which stops the cameras first); where it only reads
// and prints, the tool ends quietly there, with 141 as after SIGPIPE.
TEST_F(Cli, AFullOrClosedStandardOutputIsAFailureInEveryMode)
{
    write("session.ptz", "camera 1\nevent OK\n");
    write("line.bin", std::string("\x02"
                                  "AD01;GC7:0021944\x03"));
    struct Mode {
        std::string command;
        bool onlyPrints;
    };
    const std::vector<Mode> modes{
        {host + " " + driver + " " + path("session.ptz"), false},
        {host + " --json " + driver + " " + path("session.ptz"), false},
        {host + " describe " + driver, true},
        {host + " ports", true},
        {host + " --help", true},
        {host + " --version", true},
        {monitor + " " + path("line.bin"), true},
        {monitor + " --json " + path("line.bin"), true},
        {monitor + " --help", true},
        {monitor + " --version", true},
        {monitor + " ports", true},
    };
    // A pipe whose reader has gone (a pager that quit) is taken with SIGPIPE
    // as a shell leaves it, so that the program's first write would end it.
    ::signal(SIGPIPE, SIG_DFL);
    for (const auto &[command, onlyPrints] : modes) {
        for (std::string redirect : {" >/dev/full", " >&-", "@pipe"}) {
            int pipe[2] = {-1, -1};
            const bool noReader = redirect == "@pipe";
            if (noReader) {
                ASSERT_EQ(::pipe(pipe), 0);
                ::close(pipe[0]);
                redirect = " 1>&" + std::to_string(pipe[1]) + " (a pipe with no reader)";
            }
            SCOPED_TRACE(command + redirect);
            const std::string line = command + redirect.substr(0, redirect.find(" (")) +
                                     " </dev/null 2>" + path("stderr");
            const auto ran = ptztools::testing::runTool(ptztools::testing::shellCommand(line),
                                                        {.output = "/dev/null"});
            if (pipe[1] >= 0)
                ::close(pipe[1]);
            if (noReader && onlyPrints) {
                EXPECT_EQ(ran.status, 141);
                EXPECT_EQ(read("stderr"), "");
                continue;
            }
            EXPECT_EQ(ran.status, 2);
            EXPECT_NE(read("stderr").find("standard output"), std::string::npos) << read("stderr");
        }
    }
}

TEST_F(Cli, RandomBytesGiveMalformedReportsAndNoCrash)
{
    std::string noise;
    unsigned state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>(state >> 16);
    }
    Outcome r = run(monitor + " --json", noise);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::size_t malformed = 0;
    nlohmann::json last;
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line); // every line is one JSON object
        if (j.value("event", "") == "malformed")
            malformed += j["length"].get<std::size_t>();
        last = j;
    }
    EXPECT_GT(malformed, 19000u);
    ASSERT_TRUE(last.contains("summary")) << "the last line is the summary";
    EXPECT_EQ(last["summary"]["line"]["malformed_bytes"], malformed);
    EXPECT_EQ(last["summary"]["line"]["bytes"], noise.size());
}

TEST_F(Cli, TheRecordReadsBackToTheMeaningsTheHostShowed)
{
    write("session.ptz", "camera 4\nmove -20000 700 0\nmove 0 0 -3\nmove 0 0 0\nexec 19 5\n"
                         "event OPEN_CLOSE_MENU\nevent WEST\n");
    Outcome h = run(host + " --json --record " + path("line.bin") + " " + driver + " " +
                    path("session.ptz"));
    ASSERT_EQ(h.status, 0) << h.err;
    Outcome m = run(monitor + " --json " + path("line.bin"));
    ASSERT_EQ(m.status, 0) << m.err;
    auto meanings = [](const std::string &out) {
        std::vector<std::string> found;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            auto j = nlohmann::json::parse(line);
            if (j["event"] == "telegram")
                found.push_back(j["meaning"].get<std::string>());
        }
        return found;
    };
    const std::vector<std::string> expected{"pan left step 15, tilt up step 5", "pan/tilt stop",
                                            "zoom out", "zoom/focus stop", "focus far", "menu open",
                                            "menu key WEST",
                                            // The end of the script stops the focus drive.
                                            "zoom/focus stop"};
    EXPECT_EQ(meanings(h.out), expected);
    EXPECT_EQ(meanings(m.out), expected);
}

TEST_F(Cli, TheVirtualCameraHearsTheHostOverItsPseudoTerminal)
{
    const std::string link = path("camera");
    const std::string log = path("camera.log");
    ptztools::testing::ToolProcess camera(
        {monitor, "--virtual", "--timer-ms", "100", "--link", link},
        {.output = log, .errors = log});
    for (int i = 0; i < 100 && !fs::is_symlink(link); ++i)
        ::usleep(50000);
    ASSERT_TRUE(fs::is_symlink(link));

    // A motion left running with no refresh (the host's interval is far
    // longer than the camera's), then a menu key.
    Outcome h = run(host + " --refresh-ms 100000 --port " + link + " " + driver,
                    "camera 3\nmove 0 47 0\nwait 400\nevent NORTH\n");
    EXPECT_EQ(h.status, 0) << h.err;
    camera.signal(SIGTERM);
    camera.wait();

    std::string heard = read("camera.log");
    for (const char *expected : {"cam 03  pan/tilt", "pan stop, tilt up step 2", "menu key NORTH",
                                 "cam 03: motion not renewed", "summary:", "malformed: 0 bytes"})
        EXPECT_NE(heard.find(expected), std::string::npos) << expected << "\n" << heard;
    EXPECT_FALSE(fs::exists(link)) << "the link is removed on exit";
}

} // namespace
