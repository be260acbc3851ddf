// The line scheduler on a paced line (a serial device server on loopback
// that passes bytes on at 9600 8N1 and stamps each telegram with its wire
// time): the driver's telegrams leave unchanged and in its order, with no
// more than about one waiting in the server; a stop goes before anything of
// another camera; a newer motion replaces one not made yet; the overload is
// told once; the way out drops what waits and sends the stops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "asio.h"
#include "host_runtime.h"
#include "linked_driver.h"
#include "paced_line.h"

namespace ptztools {
namespace {

using testing::PacedLine;
using Kind = LineScheduler::Kind;

class Records final : public SessionObserver {
public:
    void callDone(const CallRecord &record) override
    {
        for (const SentTelegram &t : record.telegrams)
            bytes += t.bytes;
    }
    std::string bytes; // every telegram the session sent, in order
};

std::string joined(const std::vector<PacedLine::Telegram> &telegrams)
{
    std::string all;
    for (const auto &t : telegrams)
        all += t.bytes;
    return all;
}

class LineSchedulerTest : public ::testing::Test {
protected:
    void open(std::chrono::milliseconds refresh)
    {
        runtime_ = std::make_unique<HostRuntime>(
            io_, linkedDriver(), readCapabilities(linkedDriver().getCapabilities(nullptr)),
            HostSetup{line_.portSpec(), {}, refresh}, records_,
            [this](const std::string &note) { notes_.push_back(note); });
        notes_.clear(); // the port's; what follows is the scheduler's
        runtime_->start();
    }
    // Runs the loop until the line has `count` telegrams (generous deadline).
    bool runUntil(std::size_t count)
    {
        const auto end = PacedLine::Clock::now() + std::chrono::seconds(30);
        while (line_.telegrams().size() < count && PacedLine::Clock::now() < end)
            io_.run_one_for(std::chrono::milliseconds(20));
        return line_.telegrams().size() >= count;
    }
    void moveAll(int first, int last, int32_t pan)
    {
        for (int c = first; c <= last; ++c)
            runtime_->scheduler().request(c, Kind::Motion, [this, c, pan] {
                runtime_->session().selectCamera(c);
                runtime_->session().move(pan, 0, 0);
            });
    }

    PacedLine line_;
    asio::io_context io_;
    Records records_;
    std::vector<std::string> notes_;
    std::unique_ptr<HostRuntime> runtime_;
};

TEST_F(LineSchedulerTest, TheDriversTelegramsLeaveUnchangedInItsOrderWithAboutOneWaiting)
{
    open(std::chrono::milliseconds(600)); // 20 cameras fit: the line carries 22
    std::vector<int> told;
    runtime_->scheduler().onTelegramOnLine(
        [&](int camera, std::string_view, LineScheduler::Clock::time_point) {
            told.push_back(camera);
        });
    moveAll(1, 20, 1201); // all at once, as a burst of requests would come
    ASSERT_TRUE(runUntil(60)) << line_.telegrams().size();
    const auto telegrams = line_.telegrams();
    const std::string onLine = joined(telegrams);
    EXPECT_EQ(onLine, records_.bytes.substr(0, onLine.size()));
    for (std::size_t i = 0; i < telegrams.size(); ++i)
        EXPECT_LE(PacedLine::waitingAhead(telegrams, i), 2u) << "telegram " << i;
    ASSERT_GE(told.size(), telegrams.size());
    for (std::size_t i = 0; i < telegrams.size(); ++i) // each told with its camera
        EXPECT_EQ(telegrams[i].bytes.substr(3, 2),
                  (told[i] < 10 ? "0" : "") + std::to_string(told[i]));
    EXPECT_TRUE(notes_.empty()) << notes_.front();
}

TEST_F(LineSchedulerTest, AStopGoesBeforeEverythingOfTheOtherCamerasAndTheWayOutStopsAll)
{
    open(std::chrono::milliseconds(300)); // the line carries 11 moving cameras
    moveAll(1, 30, 1201);
    ASSERT_TRUE(runUntil(80)); // the moves and rounds of late refreshes
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_NE(notes_[0].find("12 cameras moving"), std::string::npos) << notes_[0];
    EXPECT_NE(notes_[0].find("(it carries 11)"), std::string::npos) << notes_[0];

    const std::size_t before = line_.telegrams().size();
    moveAll(1, 5, -1201); // asked first, made after the stop
    runtime_->scheduler().request(15, Kind::Stop, [this] {
        runtime_->session().selectCamera(15);
        runtime_->session().move(0, 0, 0);
    });
    ASSERT_TRUE(runUntil(before + 8));
    auto telegrams = line_.telegrams();
    std::size_t stop = before;
    while (stop < telegrams.size() && telegrams[stop].bytes != testing::panTiltStop(15))
        ++stop;
    // At most the telegram that was on its way when the stop was asked.
    EXPECT_LE(stop, before + 1) << joined(telegrams).substr(before * 26);
    EXPECT_LE(PacedLine::waitingAhead(telegrams, stop), 2u);

    ASSERT_TRUE(runtime_->leave(WayOut::finished("the end")));
    runtime_.reset(); // the line closes after the stops
    ASSERT_TRUE(line_.waitFor([&](const auto &) { return line_.closed(); }));
    telegrams = line_.telegrams();
    // The way out's stops, one per moving camera, and nothing after them.
    std::size_t first = telegrams.size();
    while (first > 0 &&
           telegrams[first - 1].bytes.find(";GCF:2021364:2022000") != std::string::npos)
        --first;
    EXPECT_GE(telegrams.size() - first, 29u) << "every moving camera stopped";
}

TEST_F(LineSchedulerTest, ANewerMotionReplacesOneNotMadeYet)
{
    open(std::chrono::milliseconds(1500));
    // Camera 2's is made at once; cameras 3 to 20 wait their turns behind
    // it, about half a second of line, so that camera 1's motion still waits
    // when the newer one comes, however slow the machine.
    moveAll(2, 20, 1201);
    bool olderMade = false;
    runtime_->scheduler().request(1, Kind::Motion, [&] { olderMade = true; });
    moveAll(1, 1, -1201);
    ASSERT_TRUE(runUntil(20)) << line_.telegrams().size();
    EXPECT_FALSE(olderMade);
    EXPECT_EQ(joined(line_.telegrams()), records_.bytes.substr(0, 20 * 26));
    EXPECT_EQ(line_.telegrams()[19].bytes.substr(0, 5), "\x02"
                                                        "AD01");
}

// On the way out what the line has not sent is thrown away only when the
// stops make it stale: motions and refreshes of cameras being stopped, never
// a menu key or a stop, which would not come again.
TEST_F(LineSchedulerTest, OnlyStaleMotionsMayBeThrownAwayBeforeTheStops)
{
    open(std::chrono::milliseconds(1500));
    LineScheduler &scheduler = runtime_->scheduler();
    const auto idle = [&] { // the line, and a server's lag after it, passed on everything
        const auto free = scheduler.lineFreeAt() + std::chrono::milliseconds(150);
        while (LineScheduler::Clock::now() <= free)
            io_.run_one_for(std::chrono::milliseconds(5));
    };
    struct Case {
        const char *name;
        Kind kind;
        std::function<void()> call;
        bool mayGo;
    };
    HostSession &session = runtime_->session();
    const std::vector<Case> cases{
        {"a motion", Kind::Motion, [&] { session.move(1201, 0, 0); }, true},
        {"a menu key", Kind::Call, [&] { session.event("OPEN_CLOSE_MENU", "press"); }, false},
        {"a new motion", Kind::Motion, [&] { session.move(-1201, 0, 0); }, true},
        {"a stop", Kind::Stop, [&] { session.move(0, 0, 0); }, false},
    };
    session.selectCamera(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        idle();
        const std::size_t before = records_.bytes.size();
        scheduler.request(1, c.kind, c.call); // made at once: the line is free
        ASSERT_GT(records_.bytes.size(), before) << "sent";
        EXPECT_EQ(scheduler.unsentMayGo(), c.mayGo);
    }
}

} // namespace
} // namespace ptztools
