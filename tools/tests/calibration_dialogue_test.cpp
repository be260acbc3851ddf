// The calibration dialogue of `ptzhost calibrate`, on its own: the camera
// driven at the steps it times, the questions asked again after an answer
// that is no answer, and the calibration made from the times of the rows.
#include <gtest/gtest.h>

#include "calibration_dialogue.h"

namespace ptztools {
namespace {

using namespace std::chrono_literals;
using Time = CalibrationDialogue::Time;

CameraMotion pan(int direction, int step)
{
    CameraMotion m;
    m.panDirection = direction;
    m.panStep = step;
    return m;
}

TEST(CalibrationDialogue, TimesEachTurnBetweenTwoRowsAndDrivesTheCameraMeanwhile)
{
    CalibrationDialogue d({15}, {15});
    Time t{};
    EXPECT_NE(d.start().say.find("Tilt end stops"), std::string::npos);
    // Not two numbers, or the wrong way round: asked again.
    for (const char *wrong : {"-90", "0 -90", "down up"})
        EXPECT_NE(d.answer(wrong, t).say.find("Two numbers"), std::string::npos) << wrong;
    EXPECT_NE(d.answer("-80 10", t).say.find("Pan end stops"), std::string::npos);
    EXPECT_NE(d.answer("", t).say.find("field of view"), std::string::npos); // endless
    const auto aim = d.answer("50 5", t);
    EXPECT_NE(aim.say.find("one full turn"), std::string::npos) << aim.say;

    struct Step {
        Time at;
        std::optional<CameraMotion> motion;
    };
    CameraMotion tiltDown, tiltUp, zoomOut, zoomIn;
    tiltDown.tiltDirection = -1;
    tiltDown.tiltStep = 15;
    tiltUp.tiltDirection = 1;
    tiltUp.tiltStep = 15;
    zoomOut.zoomDirection = -1;
    zoomIn.zoomDirection = 1;
    const Step steps[] = {
        {t + 1s, pan(1, 15)},      // the turn starts
        {t + 4s, tiltDown},        // a full turn in 3 s; the tilt to its lower stop
        {t + 9s, CameraMotion{}},  // at the lower stop
        {t + 10s, tiltUp},         // the tilt starts
        {t + 10750ms, zoomOut},    // 90° in 0.75 s; the lens to its wide end
        {t + 12s, CameraMotion{}}, // at the wide end
        {t + 13s, zoomIn},         // the zoom starts
        {t + 17s, CameraMotion{}}, // 4 s to the tele end: done
    };
    CalibrationDialogue::Reply last;
    for (const Step &s : steps) {
        last = d.answer("", s.at);
        EXPECT_EQ(last.motion, s.motion) << last.say;
    }
    ASSERT_TRUE(last.done);
    const CameraCalibration &c = d.calibration();
    EXPECT_NEAR(c.panDegreesPerSecond[15], 120.0, 1e-9);
    EXPECT_NEAR(c.tiltDegreesPerSecond[15], 120.0, 1e-9);
    EXPECT_NEAR(c.panDegreesPerSecond[6], 12.01 * 120.0 / 120.24, 1e-9)
        << "a step not timed: the typical curve, scaled to the step timed";
    EXPECT_EQ(c.tiltRange, (DegreeRange{-80.0, 10.0}));
    EXPECT_TRUE(c.panEndless());
    EXPECT_DOUBLE_EQ(c.zoomSeconds, 4.0);
    EXPECT_DOUBLE_EQ(c.wideFieldOfView, 50.0);
    EXPECT_DOUBLE_EQ(c.teleFieldOfView, 5.0);
}

TEST(CalibrationDialogue, APanWithEndStopsIsTimedFromOneStopToTheOther)
{
    CalibrationDialogue d({10}, {});
    Time t{};
    d.start();
    d.answer("", t);
    d.answer("-170 170", t);
    const auto toStop = d.answer("", t);
    EXPECT_EQ(toStop.motion, pan(-1, 15)) << "first to the left end stop";
    EXPECT_EQ(d.answer("", t + 5s).motion, CameraMotion{});
    EXPECT_EQ(d.answer("", t + 6s).motion, pan(1, 10));
    CameraMotion zoomOut;
    zoomOut.zoomDirection = -1;
    EXPECT_EQ(d.answer("", t + 16s).motion, zoomOut); // no tilt steps: on to the zoom
    d.answer("", t + 20s);
    d.answer("", t + 21s);
    ASSERT_TRUE(d.answer("", t + 25s).done);
    EXPECT_NEAR(d.calibration().panDegreesPerSecond[10], 34.0, 1e-9); // 340° in 10 s
    EXPECT_EQ(d.calibration().tiltDegreesPerSecond, d.calibration().panDegreesPerSecond)
        << "tilt not timed: as the pan";
}

} // namespace
} // namespace ptztools
