// The host writes through the transport onto a real pseudo-terminal, the
// virtual camera reads the other end on the loop: bytes and meanings must
// survive, and the terminal must carry the camera's line settings.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asio.h"
#include "fake_clock.h"
#include "host_session.h"
#include "line_monitor.h"
#include "linked_driver.h"
#include "port_error.h"
#include "posix_fd.h"
#include "pseudo_terminal.h"
#include "serial_transport.h"
#include "telegram_sinks.h"

namespace ptztools {
namespace {

const LineSettings kCameraLine = parseLineSettings("9600,8N1");

class Recorder final : public SessionObserver {
public:
    void callDone(const CallRecord &record) override
    {
        for (const auto &t : record.telegrams)
            sent += t.bytes;
    }
    std::string sent;
};

// Runs the loop until `expected` bytes have come from the source, or for
// at most a few seconds.
std::string readArrived(asio::io_context &io, ByteStream &source, std::size_t expected)
{
    std::string got;
    bool ended = false;
    source.start({[&](std::string_view bytes) { got += bytes; },
                  [&](const std::optional<std::string> &) { ended = true; }});
    io.restart();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < expected && !ended && std::chrono::steady_clock::now() < deadline)
        io.run_for(std::chrono::milliseconds(50));
    source.stop();
    return got;
}

class Meanings final : public LineObserver {
public:
    void telegram(const Telegram &t, MonitorTime) override
    {
        seen.push_back(t.address + " " + t.meaning);
    }
    void malformed(const Malformed &, MonitorTime) override { seen.emplace_back("malformed"); }
    std::vector<std::string> seen;
};

TEST(PtyEndToEnd, TheVirtualCameraUnderstandsWhatTheHostAskedFor)
{
    asio::io_context io;
    PseudoTerminal camera(io, kCameraLine);
    FakeClock clock;
    Recorder recorder;
    PortSink port(std::make_unique<SerialTransport>(io, camera.terminalPath(), kCameraLine));
    {
        HostSession session(linkedDriver(), clock, std::chrono::milliseconds(1500), recorder);
        session.addSink(port);
        session.selectCamera(1);
        session.event("OPEN_CLOSE_MENU", "press");
        session.event("SOUTH", "press");
        session.event("OPEN_CLOSE_MENU", "press");
        session.selectCamera(12);
        session.move(-20000, 700, 0);
        session.wait(std::chrono::milliseconds(1500));
        session.move(0, 0, -3);
        session.move(0, 0, 0);
        session.execute(19, -5);
        session.execute(19, 0);
        session.execute(102, 65);
    }
    std::string arrived = readArrived(io, camera, recorder.sent.size());
    EXPECT_EQ(arrived, recorder.sent);

    LineMonitor monitor;
    Meanings meanings;
    monitor.addObserver(meanings);
    monitor.received(arrived, {});
    monitor.finish({});
    EXPECT_EQ(meanings.seen, (std::vector<std::string>{
                                 "01 menu open",
                                 "01 menu key SOUTH",
                                 "01 menu close",
                                 "12 pan left step 15, tilt up step 5",
                                 "12 pan left step 15, tilt up step 5", // the refresh
                                 "12 pan/tilt stop",
                                 "12 zoom out",
                                 "12 zoom/focus stop",
                                 "12 focus near",
                                 "12 zoom/focus stop",
                             }));
}

TEST(PtyEndToEnd, TheHostPortCarriesTheCameraLineSettings)
{
    asio::io_context io;
    PseudoTerminal camera(io, parseLineSettings("19200,8N2")); // something else first
    SerialTransport port(io, camera.terminalPath(), kCameraLine);
    UniqueFd probe(::open(camera.terminalPath().c_str(), O_RDWR | O_NOCTTY));
    ASSERT_GE(probe.get(), 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(probe.get(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), B9600);
    EXPECT_EQ(::cfgetispeed(&tio), B9600);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(tio.c_cflag & (CLOCAL | CREAD), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(camera.settings(), kCameraLine);
}

TEST(PtyEndToEnd, ALineNobodyReadsGivesAnErrorNotAHang)
{
    asio::io_context io;
    PseudoTerminal camera(io, kCameraLine); // never read
    FakeClock clock;
    Recorder recorder;
    PortSink port(std::make_unique<SerialTransport>(io, camera.terminalPath(), kCameraLine));
    HostSession session(linkedDriver(), clock, std::chrono::milliseconds(1500), recorder);
    session.addSink(port);
    session.selectCamera(1);
    try {
        for (int i = 0; i < 100000; ++i)
            session.event("OK", "press");
        ADD_FAILURE() << "the terminal took every telegram";
    } catch (const PortError &e) {
        EXPECT_EQ(std::string(e.what()),
                  camera.terminalPath() + ": the device takes no more bytes (waited 2000 ms)");
    }
}

struct BadPortCase {
    std::string path;
    std::string message;
};

TEST(SerialTransport, UnusablePortsGiveOneClearError)
{
    const std::vector<BadPortCase> cases{
        // Followed by this machine's ports.
        {"/nonexistent/ttyS9", "/nonexistent/ttyS9: no such port ("},
        {"/dev/null", "/dev/null: not a serial device or terminal"},
    };
    asio::io_context io;
    for (const auto &c : cases) {
        try {
            SerialTransport port(io, c.path, kCameraLine);
            ADD_FAILURE() << c.path << " opened";
        } catch (const PortError &e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(LineSettings, ReadsTheDeclaredFormAndRejectsWhatCannotBeSet)
{
    EXPECT_EQ(parseLineSettings("9600,8N1"), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_EQ(parseLineSettings("19200,7E2"), (LineSettings{19200, 7, 'E', 2}));
    EXPECT_EQ(formatLineSettings({4800, 8, 'O', 1}), "4800,8O1");
    for (const char *bad : {"", "9600", "9600,8N", "9600,9N1", "9600,8X1", "9600,8N3", "9601,8N1",
                            "fast,8N1", ",8N1", "9600,8N1,x"}) {
        EXPECT_THROW(parseLineSettings(bad), PortError) << bad;
    }
}

} // namespace
} // namespace ptztools
