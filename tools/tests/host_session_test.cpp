// The host's refresh timer and script handling, run on the real driver with
// a clock that only moves when the session waits.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "host_report.h"
#include "host_session.h"
#include "linked_driver.h"
#include "port_error.h"
#include "renderer.h"
#include "script_runner.h"
#include "telegram_meaning.h"

namespace ptztools {
namespace {

constexpr std::chrono::milliseconds kInterval{1500};

class Recorder final : public SessionObserver {
public:
    void callDone(const CallRecord &record) override { calls.push_back(record); }
    std::vector<CallRecord> calls;

    // "camera@ms" for every refresh the timer issued.
    std::vector<std::string> refreshes() const
    {
        std::vector<std::string> out;
        for (const auto &c : calls)
            if (c.byTimer) {
                EXPECT_EQ(c.call, "refresh: exec 256 0");
                EXPECT_EQ(c.result, -1);
                out.push_back(
                    std::to_string(c.camera) + "@" +
                    std::to_string(c.telegrams.empty() ? -1 : c.telegrams[0].time.count()));
            }
        return out;
    }
};

struct TimerCase {
    const char *name;
    std::string script;
    std::vector<std::string> refreshes;
};

TEST(HostSession, RefreshesAMotionInProgressEveryIntervalAndNeverWhileIdle)
{
    const std::vector<TimerCase> cases{
        {"idle camera", "camera 1\nwait 5000\n", {}},
        {"moving through a wait", "camera 1\nmove 1201 0 0\nwait 3100\n", {"1@1500", "1@3000"}},
        {"a wait that ends exactly on the interval",
         "camera 1\nmove 0 0 5\nwait 1500\n",
         {"1@1500"}},
        {"stopped before the interval",
         "camera 1\nmove 1201 0 0\nwait 1400\nmove 0 0 0\nwait 5000\n",
         {}},
        {"a new motion restarts the interval",
         "camera 1\nmove 1201 0 0\nwait 1000\nmove 0 50 0\nwait 1000\nwait 600\n",
         {"1@2500"}},
        {"only the moving camera",
         "camera 1\nmove 1201 0 0\ncamera 2\nwait 1600\nmove 0 47 0\nwait 1500\ncamera 1\nmove 0 0 0\n"
         "wait 3000\n",
         {"1@1500", "1@3000", "2@3100", "2@4600", "2@6100"}},
        {"released while moving", "camera 1\nmove 1201 0 0\nrelease\nwait 4000\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        Recorder recorder;
        std::ostringstream ignored;
        StreamOutput output(ignored);
        TextRenderer renderer(output);
        HostReport report(renderer);
        {
            HostSession session(linkedDriver(), clock, kInterval, recorder);
            std::istringstream script(c.script);
            EXPECT_EQ(runScript(script, session, report), 0);
        }
        EXPECT_EQ(recorder.refreshes(), c.refreshes);
    }
}

TEST(HostSession, ARefreshResendsTheMotionTelegramsUnchanged)
{
    FakeClock clock;
    Recorder recorder;
    HostSession session(linkedDriver(), clock, kInterval, recorder);
    session.selectCamera(3);
    session.move(1201, -47, 9);
    session.wait(std::chrono::milliseconds(1500));
    ASSERT_EQ(recorder.calls.size(), 3u);
    const CallRecord &move = recorder.calls[1];
    const CallRecord &refresh = recorder.calls[2];
    ASSERT_EQ(move.telegrams.size(), 2u);
    ASSERT_EQ(refresh.telegrams.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(refresh.telegrams[i].bytes, move.telegrams[i].bytes);
    EXPECT_EQ(meaningText(decodeOne(refresh.telegrams[0].bytes)),
              "pan right step 6, tilt down step 2");
    EXPECT_EQ(meaningText(decodeOne(refresh.telegrams[1].bytes)), "zoom in");
}

TEST(HostSession, ADueRefreshGoesOutBeforeTheNextCall)
{
    FakeClock clock;
    Recorder recorder;
    HostSession session(linkedDriver(), clock, kInterval, recorder);
    session.selectCamera(1);
    session.move(1201, 0, 0);
    clock.advance(std::chrono::milliseconds(1700));
    session.execute(19, 5);
    ASSERT_EQ(recorder.calls.size(), 4u);
    EXPECT_TRUE(recorder.calls[2].byTimer);
    EXPECT_EQ(recorder.calls[3].call, "exec 19 5");
    // A little late, the timer keeps its beat ...
    EXPECT_EQ(session.nextRefresh(), clock.now() + std::chrono::milliseconds(1300));
    // ... but having fallen more than an interval behind, it counts from now.
    clock.advance(std::chrono::milliseconds(4000));
    session.serviceRefresh();
    EXPECT_EQ(recorder.calls.size(), 5u);
    EXPECT_EQ(session.nextRefresh(), clock.now() + kInterval);
}

TEST(HostSession, CreatesOneInstancePerCameraWithItsAddress)
{
    FakeClock clock;
    Recorder recorder;
    HostSession session(linkedDriver(), clock, kInterval, recorder);
    session.selectCamera(7);
    session.event("OK", "press");
    session.setNextParameters("<parameter name='address'>42</parameter>");
    session.selectCamera(2);
    session.event("OK", "press");
    session.selectCamera(7);
    session.event("EAST", "press");
    std::vector<std::string> sent;
    for (const auto &c : recorder.calls)
        for (const auto &t : c.telegrams)
            sent.push_back(std::to_string(t.camera) + " " + t.bytes.substr(3, 2) + " " +
                           meaningText(decodeOne(t.bytes)));
    EXPECT_EQ(sent, (std::vector<std::string>{"7 07 menu key OK", "2 42 menu key OK",
                                              "7 07 menu key EAST"}));
}

// A sink that keeps what it was given, or fails on every telegram.
class Sink final : public TelegramSink {
public:
    Sink(bool line, bool fails) : line_(line), fails_(fails) {}
    void send(std::string_view bytes) override
    {
        ++tries;
        if (fails_)
            throw PortError(line_ ? "/dev/ttyUSB0: cannot write: Input/output error"
                                  : "line.bin: cannot write the record file: No space left");
        got.push_back(meaningText(decodeOne(bytes)));
    }
    bool carriesLine() const override { return line_; }
    int tries = 0;
    std::vector<std::string> got;

private:
    bool line_, fails_;
};

std::vector<std::string> callLines(const Recorder &recorder, std::size_t from)
{
    std::vector<std::string> lines;
    for (std::size_t i = from; i < recorder.calls.size(); ++i) {
        const CallRecord &c = recorder.calls[i];
        std::string line = std::to_string(c.camera) + " " + c.call;
        for (const auto &t : c.telegrams)
            line += ", " + meaningText(decodeOne(t.bytes)) + (t.lineFailed ? " (not sent)" : "");
        lines.push_back(line);
    }
    return lines;
}

struct StopCase {
    const char *name;
    bool lineFails, recordFails;
    std::vector<std::string> calls;     // the stop calls and what they sent
    std::vector<std::string> onTheLine; // what the line took of the stops
    std::vector<int> stopped, alreadyStopped, mayBeMoving;
};

// The one stop policy: pan/tilt and zoom of every camera that moved, the
// focus of every camera that focused, whatever the host believes now; every
// call made, a failed record never silencing the line.
TEST(HostSession, TheStopPolicyStopsWhatMovedOrFocusedOnEveryPath)
{
    const std::vector<std::string> allSent{"1 move 0 0 0, pan/tilt stop, zoom/focus stop",
                                           "2 exec 19 0, zoom/focus stop", "4 move 0 0 0"};
    const std::vector<StopCase> cases{
        {"line and record working",
         false,
         false,
         allSent,
         {"pan/tilt stop", "zoom/focus stop", "zoom/focus stop"},
         {1, 2},
         {4},
         {}},
        {"record failing",
         false,
         true,
         allSent,
         {"pan/tilt stop", "zoom/focus stop", "zoom/focus stop"},
         {1, 2},
         {4},
         {}},
        {"line failing",
         true,
         false,
         {"1 move 0 0 0, pan/tilt stop (not sent), zoom/focus stop (not sent)",
          "2 exec 19 0, zoom/focus stop (not sent)", "4 move 0 0 0"},
         {},
         {},
         {4},
         {1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        Recorder recorder;
        Sink line(true, c.lineFails);
        Sink record(false, c.recordFails);
        HostSession session(linkedDriver(), clock, kInterval, recorder);
        session.selectCamera(1);
        session.move(1201, 0, 5);
        session.selectCamera(2);
        session.execute(19, -3);
        session.selectCamera(3); // never moved: left alone
        session.event("OK", "press");
        session.selectCamera(4); // moved, then stopped by the host
        session.move(0, 47, 0);
        session.move(0, 0, 0);
        session.addSink(line);
        session.addSink(record);
        EXPECT_EQ(session.camerasInMotion(), (std::vector<int>{1, 2}));
        const std::size_t before = recorder.calls.size();
        const StopOutcome outcome = session.stopEverything("closing");
        EXPECT_EQ(callLines(recorder, before), c.calls);
        EXPECT_EQ(line.got, c.onTheLine);
        EXPECT_EQ(line.tries, c.lineFails ? 1 : 3) << "a failed line is tried once, then skipped";
        EXPECT_EQ(outcome.stopped, c.stopped);
        EXPECT_EQ(outcome.alreadyStopped, c.alreadyStopped) << "no stop sent: camera 4 had stopped";
        EXPECT_EQ(outcome.mayBeMoving, c.mayBeMoving);
        EXPECT_EQ(outcome.lineFailure.has_value(), c.lineFails);
        EXPECT_FALSE(session.nextRefresh().has_value());
        EXPECT_TRUE(session.camerasInMotion().empty());
    }
}

TEST(HostSession, AFailedRecordIsToldOnceAndTheLineGoesOn)
{
    FakeClock clock;
    Recorder recorder;
    Sink line(true, false);
    Sink record(false, true);
    HostSession session(linkedDriver(), clock, kInterval, recorder);
    session.addSink(record);
    session.addSink(line);
    session.selectCamera(1);
    EXPECT_THROW(session.event("OK", "press"), OutputError);
    EXPECT_NO_THROW(session.event("EAST", "press"));
    EXPECT_EQ(line.got, (std::vector<std::string>{"menu key OK", "menu key EAST"}));
    EXPECT_EQ(record.tries, 1);
}

struct AddressCase {
    std::vector<int> cameras;
    std::vector<std::string> warnings;
    std::string lastParameters; // the last camera's instance gets these
};

TEST(HostSession, WarnsWhenTwoCameraNumbersDriveOneBusAddress)
{
    const std::vector<AddressCase> cases{
        {{10, 5},
         {"", "camera 5 drives bus address 10, as camera 10 does: both cameras "
              "answer the same telegrams"},
         "<parameter name='address'>10</parameter>"},
        {{1, 2, 12}, {"", "", ""}, ""},
    };
    for (const auto &c : cases) {
        FakeClock clock;
        Recorder recorder;
        HostSession session(linkedDriver(), clock, kInterval, recorder);
        std::vector<std::string> warnings;
        for (int camera : c.cameras) {
            if (camera == c.cameras.back() && !c.lastParameters.empty())
                session.setNextParameters(c.lastParameters);
            session.selectCamera(camera);
            warnings.push_back(recorder.calls.back().warning);
            EXPECT_NE(recorder.calls.back().note.find("; bus address "), std::string::npos);
        }
        EXPECT_EQ(warnings, c.warnings);
    }
}

struct CameraNumberCase {
    int number;
    std::string busAddress; // empty: refused
};

// A camera's number is its two-digit bus address: any other number would
// drive another camera ("camera 1000" drove 10) or none ("camera -1" sent
// AD-0).
TEST(HostSession, TakesCameraNumbers0To99AndRefusesOthersNamingTheRange)
{
    const std::vector<CameraNumberCase> cases{
        {0, "00"}, {99, "99"}, {-1, ""}, {100, ""}, {1000, ""}, {INT32_MIN, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        FakeClock clock;
        Recorder recorder;
        Sink line(true, false);
        HostSession session(linkedDriver(), clock, kInterval, recorder);
        session.addSink(line);
        if (c.busAddress.empty()) {
            try {
                session.selectCamera(c.number);
                ADD_FAILURE() << "accepted";
            } catch (const SessionError &e) {
                EXPECT_EQ(std::string(e.what()),
                          "camera " + std::to_string(c.number) +
                              ": camera numbers are 0 to 99 (the bus address)");
            }
            EXPECT_TRUE(recorder.calls.empty());
            EXPECT_FALSE(session.selectedCamera().has_value());
            continue;
        }
        session.selectCamera(c.number);
        const CallRecord sent = session.event("OK", "press");
        ASSERT_EQ(sent.telegrams.size(), 1u);
        EXPECT_EQ(sent.telegrams[0].bytes.substr(3, 2), c.busAddress);
    }
}

struct ReleaseCase {
    const char *name;
    std::vector<std::pair<int32_t, int32_t>> before; // exec calls; {0, pan} a move
    std::vector<std::string> sent;                   // by the release, in order
};

// The driver's release sends nothing: a host that released a moving camera
// left it moving.
TEST(HostSession, AReleaseStopsAMovingOrFocusingCameraFirst)
{
    const std::vector<ReleaseCase> cases{
        {"moving", {{0, 1201}}, {"move 0 0 0: pan/tilt stop"}},
        {"focusing", {{19, 5}}, {"exec 19 0: zoom/focus stop"}},
        {"moving and focusing",
         {{0, 1201}, {19, -5}},
         {"move 0 0 0: pan/tilt stop", "exec 19 0: zoom/focus stop"}},
        {"stopped by the host", {{0, 1201}, {0, 0}}, {}},
        {"idle", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        Recorder recorder;
        HostSession session(linkedDriver(), clock, kInterval, recorder);
        session.selectCamera(4);
        for (const auto &[command, value] : c.before)
            command == 0 ? session.move(value, 0, 0) : session.execute(command, value);
        const std::size_t from = recorder.calls.size();
        const CallRecord released = session.release();
        EXPECT_EQ(released.call, "release");
        EXPECT_TRUE(released.telegrams.empty());
        std::vector<std::string> sent;
        for (std::size_t i = from; i < recorder.calls.size(); ++i)
            for (const auto &t : recorder.calls[i].telegrams)
                sent.push_back(recorder.calls[i].call + ": " + meaningText(decodeOne(t.bytes)));
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(recorder.calls.back().call, "release") << "the stops come first";
        EXPECT_TRUE(session.camerasInMotion().empty());
        EXPECT_FALSE(session.nextRefresh().has_value());
    }
}

// What a call returns is what its observer is told: the driver's result,
// the telegrams, and whether the line took them.
TEST(HostSession, EachCallReturnsItsResultTelegramsAndWhetherTheLineTookThem)
{
    FakeClock clock;
    Recorder recorder;
    Sink line(true, false);
    HostSession session(linkedDriver(), clock, kInterval, recorder);
    session.addSink(line);
    session.selectCamera(1);
    const CallRecord preset = session.execute(KIVDLL_COMMAND_PRESET_102, 5);
    EXPECT_TRUE(preset.accepted());
    EXPECT_TRUE(preset.telegrams.empty()) << "the driver accepts a preset and sends nothing";
    const CallRecord outOfRange = session.execute(KIVDLL_COMMAND_PRESET_102, 65);
    EXPECT_EQ(outOfRange.result, KIVDLL_RESULT_PRESET_OUT_OF_RANGE);
    EXPECT_FALSE(outOfRange.accepted());
    const CallRecord move = session.move(1201, 0, 0);
    EXPECT_EQ(move.result, 0);
    ASSERT_EQ(move.telegrams.size(), 1u);
    EXPECT_TRUE(move.lineTookAll());
    EXPECT_EQ(move.call, recorder.calls.back().call);
    EXPECT_EQ(move.telegrams[0].bytes, recorder.calls.back().telegrams[0].bytes);

    Sink failing(true, true);
    HostSession broken(linkedDriver(), clock, kInterval, recorder);
    broken.addSink(failing);
    broken.selectCamera(1);
    EXPECT_THROW(broken.move(1201, 0, 0), PortError);
    const CallRecord after = broken.move(0, 0, 0);
    ASSERT_EQ(after.telegrams.size(), 1u);
    EXPECT_FALSE(after.lineTookAll()) << "a failed line takes nothing more";
}

TEST(ScriptRunner, ReportsBadLinesWithTheirNumbersAndGoesOn)
{
    const std::string script = "# a comment\n"
                               "\n"
                               "move 1 2 3\n" // 3: before any camera
                               "camera 1\n"
                               "move 1 2\n"                     // 5
                               "move 1 2 x\n"                   // 6
                               "exec 19 99999999999\n"          // 7
                               "jump 3\n"                       // 8
                               "wait -5\n"                      // 9
                               "event\n"                        // 10
                               "params\n"                       // 11
                               "release extra\n"                // 12
                               "   exec 19 5   # focus far\n"   // fine
                               "camera 1.5\n"                   // 14
                               "event OK press\n"               // fine
                               "event OK press now\n" +         // 16
                               std::string("event O\0K\n", 10); // 17
    FakeClock clock;
    std::ostringstream out;
    StreamOutput output(out);
    JsonRenderer renderer(output);
    HostReport report(renderer);
    HostSession session(linkedDriver(), clock, kInterval, report);
    std::istringstream in(script);
    EXPECT_EQ(runScript(in, session, report), 12);

    std::vector<std::string> errors;
    std::vector<std::string> calls;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line);
        if (j["event"] == "error")
            errors.push_back(std::to_string(j["line"].get<int>()) + ": " +
                             j["message"].get<std::string>());
        if (j["event"] == "call")
            calls.push_back(j["call"].get<std::string>());
    }
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "3: no camera selected (use: camera N)",
                  "5: move takes 3 arguments, got 2 (usage: move PAN TILT ZOOM)",
                  "6: \"x\" is not an integer (usage: move PAN TILT ZOOM)",
                  "7: \"99999999999\" is out of the 32-bit range (usage: exec COMMAND VALUE)",
                  // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, in two pieces
                  "8: unknown call \"jump\" (calls: camera, params, move, exec, event, wait, "
                  "release)",
                  "9: wait needs a time of 0 ms or more (usage: wait MS)",
                  "10: event needs a NAME (usage: event NAME [ACTION])",
                  "11: params needs a text (usage: params TEXT)",
                  "12: release takes 0 arguments, got 1 (usage: release)",
                  "14: \"1.5\" is not an integer (usage: camera N)",
                  "16: event takes a NAME and an ACTION, got 3 words (usage: event NAME "
                  "[ACTION])",
                  "17: the line holds a NUL byte",
              }));
    EXPECT_EQ(calls, (std::vector<std::string>{"camera 1", "exec 19 5", "event OK press"}));
}

} // namespace
} // namespace ptztools
