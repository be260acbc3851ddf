// The exit policy: the first way out runs the stop policy once and decides
// the status; a later one changes neither, but a failure is kept for the
// message.
#include <csignal>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exit_policy.h"
#include "fake_clock.h"
#include "linked_driver.h"

namespace ptztools {
namespace {

class Calls final : public SessionObserver {
public:
    void callDone(const CallRecord &record) override
    {
        calls.push_back(std::to_string(record.camera) + " " + record.call);
    }
    std::vector<std::string> calls;
};

struct WayOutCase {
    const char *name;
    WayOut way;
    bool badLines;
    int status;
};

TEST(ExitPolicy, TheFirstWayOutStopsTheCamerasOnceAndGivesTheStatus)
{
    const std::vector<WayOutCase> cases{
        {"done", WayOut::finished("the end of the script"), false, 0},
        {"done with bad lines", WayOut::finished("the end of the script"), true, 1},
        {"SIGTERM", WayOut::bySignal(SIGTERM), true, 128 + SIGTERM},
        {"line", WayOut::lineFailed("/dev/ttyUSB0: cannot write"), false, 2},
        {"output", WayOut::outputFailed("standard output: cannot write"), false, 2},
        {"script unreadable", WayOut::inputFailed("s.ptz: cannot read"), false, 2},
        {"internal error", WayOut::internalError("std::bad_alloc"), false, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        Calls calls;
        HostSession session(linkedDriver(), clock, std::chrono::milliseconds(1500), calls);
        session.selectCamera(2);
        session.move(0, 47, 0);
        ExitPolicy policy(session);
        int leaving = 0;
        policy.onLeaving([&] { ++leaving; });
        EXPECT_TRUE(policy.leave(c.way));
        EXPECT_FALSE(policy.leave(WayOut::bySignal(SIGINT)));
        EXPECT_FALSE(policy.leave(WayOut::outputFailed("later: cannot write")));
        EXPECT_EQ(leaving, 1);
        EXPECT_EQ(calls.calls,
                  (std::vector<std::string>{"2 camera 2", "2 move 0 47 0", "2 move 0 0 0"}))
            << "one stop, made once";
        EXPECT_EQ(policy.wereMoving(), std::vector<int>{2});
        EXPECT_EQ(policy.laterFailures(), std::vector<std::string>{"later: cannot write"});
        // A failure after the way out makes a clean end a failure.
        EXPECT_EQ(policy.exitStatus(c.badLines),
                  c.way.kind == WayOut::Kind::Finished ? 2 : c.status);
    }
}

TEST(ExitPolicy, ACleanEndIsItsStatusWhenNothingFailsAfterIt)
{
    FakeClock clock;
    Calls calls;
    HostSession session(linkedDriver(), clock, std::chrono::milliseconds(1500), calls);
    ExitPolicy policy(session);
    EXPECT_TRUE(policy.leave(WayOut::finished("q")));
    EXPECT_EQ(policy.exitStatus(false), 0);
    EXPECT_EQ(policy.exitStatus(true), 1);
    EXPECT_TRUE(policy.outcome().stopped.empty());
}

} // namespace
} // namespace ptztools
