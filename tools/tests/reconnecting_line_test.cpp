// A serial device server's line that drops and comes back: a raw TCP line
// to a server on loopback that closes the connection, refuses the next
// attempts, and listens again.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "asio.h"
#include "loopback_server.h"
#include "open_transport.h"
#include "port_error.h"
#include "reconnecting_line.h"

namespace ptztools {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

const LineSettings k9600 = parseLineSettings("9600,8N1");

PortSpec specOf(const LoopbackServer &server)
{
    return parsePortSpec("tcp:127.0.0.1:" + std::to_string(server.port()));
}

TEST(ReconnectingLine, ALostConnectionIsOpenedAgainAfterPausesThatDouble)
{
    asio::io_context io;
    LoopbackServer server(io);
    const PortSpec spec = specOf(server);
    ReconnectingLine line(
        io, openTransport(io, spec, k9600),
        [&](TransportOpened done) { openTransportAsync(io, spec, k9600, std::move(done)); },
        ReconnectPauses{20ms, 80ms});
    std::vector<std::string> events;
    line.setEvents({[&](const std::string &why, std::chrono::milliseconds pause) {
                        events.push_back("lost after " + std::to_string(pause.count()) + ": " +
                                         why);
                    },
                    [&](const std::string &, std::chrono::milliseconds pause) {
                        events.push_back("failed, next after " + std::to_string(pause.count()));
                    },
                    [&] { events.push_back("restored"); }});
    std::string heard;
    line.start({[&](std::string_view bytes) { heard += bytes; },
                [](const std::optional<std::string> &) { ADD_FAILURE() << "ended"; }});
    ASSERT_TRUE(server.accept());
    line.write("\x02one\x03");
    EXPECT_EQ(server.telegram(), "\x02one\x03");

    // The server goes, and refuses the next connections.
    server.goAway();
    ASSERT_TRUE(server.run([&] { return events.size() >= 4; })) << events.size();
    EXPECT_EQ(events[0],
              "lost after 20: " + spec.text() + ": the connection was closed by the other end");
    EXPECT_EQ(events[1], "failed, next after 40");
    EXPECT_EQ(events[2], "failed, next after 80");
    EXPECT_EQ(events[3], "failed, next after 80") << "the pause grows no longer than the longest";
    ASSERT_TRUE(line.down());
    try {
        line.write("\x02two\x03");
        ADD_FAILURE() << "a write while the line is down went through";
    } catch (const PortError &e) {
        EXPECT_EQ(std::string(e.what()),
                  spec.text() + ": the connection was closed by the other end; reconnecting");
    }

    // The server is back on the same port: the line comes back with it, and
    // carries both ways again.
    server.comeBack();
    const std::size_t before = events.size();
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.run([&] { return events.size() > before && events.back() == "restored"; }));
    EXPECT_FALSE(line.down());
    line.write("\x02three\x03");
    EXPECT_EQ(server.telegram(), "\x02three\x03") << "nothing of the write while down";
    server.write("back");
    EXPECT_TRUE(server.run([&] { return heard == "back"; })) << heard;
}

TEST(ReconnectingLine, NoAttemptAndNoEventAfterStop)
{
    asio::io_context io;
    LoopbackServer server(io);
    const PortSpec spec = specOf(server);
    int attempts = 0, events = 0;
    ReconnectingLine line(
        io, openTransport(io, spec, k9600), [&](const TransportOpened &) { ++attempts; },
        ReconnectPauses{1ms, 1ms});
    line.setEvents({[&](const std::string &, std::chrono::milliseconds) { ++events; },
                    [&](const std::string &, std::chrono::milliseconds) { ++events; },
                    [&] { ++events; }});
    line.start({[](std::string_view) {}, [](const std::optional<std::string> &) {}});
    ASSERT_TRUE(server.accept());
    server.goAway();
    // Handler by handler until the line has read the server's end: its
    // event and its first attempt are due, but not run yet.
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!line.down() && std::chrono::steady_clock::now() < end) {
        io.restart();
        io.run_one_for(1s);
    }
    ASSERT_TRUE(line.down());
    line.stop();
    io.restart();
    io.run_for(60s); // until the loop has nothing left: none of it reaches the owner
    EXPECT_EQ(events, 0);
    EXPECT_EQ(attempts, 0);
}

} // namespace
} // namespace ptztools
