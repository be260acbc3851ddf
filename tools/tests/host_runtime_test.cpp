// The host runtime: the defaults a driver's capabilities give, and the chain
// it assembles, whose every way out stops the cameras once.
#include <csignal>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asio.h"
#include "host_runtime.h"
#include "linked_driver.h"
#include "setup_error.h"

namespace ptztools {
namespace {

class Calls final : public SessionObserver {
public:
    void callDone(const CallRecord &record) override { calls.push_back(record.call); }
    std::vector<std::string> calls;
};

Capabilities caps(const std::string &settings, const std::string &interval)
{
    return readCapabilities(("<caps><interface><type>RS422</type><settings>" + settings +
                             "</settings></interface><timerInterval>" + interval +
                             "</timerInterval></caps>")
                                .c_str());
}

TEST(HostRuntime, TheDefaultsComeFromTheCapabilitiesOrTheFallback)
{
    struct Case {
        const char *name;
        Capabilities caps;
        long long refreshMs;
        bool fromDriver;
        bool line;
        int baud;
    };
    const std::vector<Case> cases{
        {"the driver's", caps("19200,8E1", "250"), 250, true, true, 19200},
        {"no interval", caps("9600,8N1", "0"), kFallbackRefresh.count(), false, true, 9600},
        {"unusable settings", caps("9600,8Q1", "1500"), 1500, true, false, 0},
        {"broken text", readCapabilities("<capabilities"), kFallbackRefresh.count(), false, false,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HostDefaults d = hostDefaults(c.caps);
        EXPECT_EQ(d.refresh.count(), c.refreshMs);
        EXPECT_EQ(d.refreshFromDriver, c.fromDriver);
        ASSERT_EQ(d.line.has_value(), c.line);
        if (c.line)
            EXPECT_EQ(d.line->baud, c.baud);
        else
            EXPECT_FALSE(d.lineProblem.empty());
    }
}

TEST(HostRuntime, APortWithoutLineSettingsIsRefusedBeforeAnyCall)
{
    asio::io_context io;
    Calls calls;
    EXPECT_THROW(HostRuntime(io, linkedDriver(), readCapabilities("<capabilities"),
                             {"/dev/null", {}, std::nullopt}, calls),
                 SetupError);
    EXPECT_TRUE(calls.calls.empty());
}

TEST(HostRuntime, TheFirstWayOutStopsTheFrontEndThenTheCamerasAndEndsTheLoop)
{
    asio::io_context io;
    Calls calls;
    std::vector<std::string> notes;
    HostRuntime runtime(io, linkedDriver(), caps("9600,8N1", "0"), {}, calls,
                        [&](const std::string &n) { notes.push_back(n); });
    ASSERT_EQ(notes.size(), 1u); // no timer interval: the fallback, said once
    std::vector<std::string> order;
    runtime.onLeaving([&] {
        order.push_back("front end stopped after " + std::to_string(calls.calls.size()) + " calls");
    });
    runtime.onStopped(
        [&] { order.push_back("stopped after " + std::to_string(calls.calls.size()) + " calls"); });
    runtime.start();
    runtime.session().selectCamera(3);
    runtime.session().move(1201, 0, 0);
    asio::post(io, [&] { std::raise(SIGTERM); });
    io.run(); // until the runtime's way out stops it
    ASSERT_TRUE(runtime.left());
    EXPECT_EQ(order, (std::vector<std::string>{"front end stopped after 2 calls",
                                               "stopped after 3 calls"}));
    EXPECT_EQ(calls.calls.back(), "move 0 0 0");
    EXPECT_FALSE(runtime.leave(WayOut::finished("later")));
    EXPECT_EQ(runtime.exitStatus(false), 128 + SIGTERM);
}

} // namespace
} // namespace ptztools
