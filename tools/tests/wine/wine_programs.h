// What the Windows tools' tests under Wine share: a COM port on a
// pseudo-terminal whose far end the test holds, a Windows program under Wine
// with its output in files, the camera's telegrams, and the fixture with a
// scratch folder.
#pragma once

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

namespace ptztools::wine_testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The camera's telegrams for camera 1: pan right at step 6 (host speed
// 1201), and pan/tilt stop.
inline const std::string kPanRight6 = "\x02"
                                      "AD01;GCF:202136C:2022600\x03";
inline const std::string kPanTiltStop = "\x02"
                                        "AD01;GCF:2021364:2022000\x03";

// A path of this machine as the Windows program names it: Wine's drive Z:
// is the root directory.
inline std::string windowsPath(std::string path)
{
    for (char &c : path)
        c = c == '/' ? '\\' : c;
    return "Z:" + path;
}

inline const std::string kDriver = windowsPath(DRIVER_DLL);

inline fs::path winePrefix()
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

inline HostTelegrams reportedTelegrams(const std::string &jsonLines)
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

} // namespace ptztools::wine_testing
