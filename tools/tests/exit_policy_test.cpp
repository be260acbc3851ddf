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

struct SentenceCase {
    const char *name;
    std::vector<std::pair<int, int32_t>> moves; // camera, pan speed (0 stops)
    WayOut way;
    std::string sentence;
};

// The end report says what the stops did, once, in words that are true.
TEST(ExitPolicy, TheStopSentenceSaysWhatHappenedToEachCamera)
{
    const std::vector<SentenceCase> cases{
        {"moving at the end",
         {{4, 1201}},
         WayOut::finished("the end of the script"),
         "the end of the script: stopped camera 4, which was still moving"},
        {"two moving",
         {{1, 1201}, {4, -1201}},
         WayOut::bySignal(SIGTERM),
         "SIGTERM: stopped cameras 1 and 4, which were still moving"},
        {"stopped by the script",
         {{4, 1201}, {4, 0}},
         WayOut::finished("the end of the script"),
         "the end of the script: camera 4 had already stopped (no stop sent)"},
        {"one moving, one stopped",
         {{1, 1201}, {1, 0}, {2, 1201}},
         WayOut::finished("q"),
         "q: stopped camera 2, which was still moving; camera 1 had already stopped (no stop "
         "sent)"},
        {"the line closed",
         {{1, 1201}},
         WayOut::lineFailed("tcp:127.0.0.1:2001: the connection was closed by the other end"),
         "the line failed: the stops to camera 1 may not have arrived"},
        {"nothing moved",
         {},
         WayOut::finished("the end of the script"),
         "the end of the script; no camera to stop"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        Calls calls;
        HostSession session(linkedDriver(), clock, std::chrono::milliseconds(1500), calls);
        for (const auto &[camera, pan] : c.moves) {
            session.selectCamera(camera);
            session.move(pan, 0, 0);
        }
        ExitPolicy policy(session);
        policy.leave(c.way);
        EXPECT_EQ(stopSentence(policy), c.sentence);
    }
}

} // namespace
} // namespace ptztools
