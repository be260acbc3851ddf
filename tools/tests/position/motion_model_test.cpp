// The motion model: each axis at its step's speed from the time its
// telegram was complete, end stops, the endless pan's wrap, the zoom's
// travel and its field of view.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "homing.h"
#include "motion_model.h"
#include "test_dome.h"

namespace ptztools {
namespace {

using namespace std::chrono_literals;
using Time = MotionModel::Time;

CameraCalibration dome() { return testing::testDome(); }

const Time t0{};

TEST(MotionModel, AnAxisMovesFromItsTelegramToTheNext)
{
    MotionModel m(dome(), {}, t0);
    m.panTilt(+1, 6, -1, 4, t0 + 1s); // pan right 12.01°/s, tilt down 3.19°/s
    EXPECT_EQ(m.position(t0 + 1s), (Position{}));
    const Position half = m.position(t0 + 1500ms);
    EXPECT_NEAR(half.pan, 6.005, 1e-9);
    EXPECT_NEAR(half.tilt, -1.595, 1e-9);
    m.panTilt(0, 0, -1, 4, t0 + 2s); // pan stops, tilt goes on
    EXPECT_NEAR(m.position(t0 + 3s).pan, 12.01, 1e-9);
    EXPECT_NEAR(m.position(t0 + 3s).tilt, -6.38, 1e-9);
    EXPECT_TRUE(m.moving(t0 + 3s));
    m.panTilt(0, 0, 0, 0, t0 + 3s);
    EXPECT_FALSE(m.moving(t0 + 4s));
    EXPECT_EQ(m.position(t0 + 4s), m.position(t0 + 10s));
}

TEST(MotionModel, TiltStopsAtItsEndStopsAndAnEndlessPanWraps)
{
    MotionModel m(dome(), {170.0, -80.0, 0.0}, t0);
    m.panTilt(+1, 15, -1, 15, t0); // 120.24°/s both
    const Position p = m.position(t0 + 1s);
    EXPECT_NEAR(p.pan, wrapPan(290.24), 1e-9);
    EXPECT_NEAR(p.pan, -69.76, 1e-9);
    EXPECT_DOUBLE_EQ(p.tilt, -90.0);
    EXPECT_TRUE(m.moving(t0 + 1s)) << "the pan still turns";
    m.panTilt(0, 0, -1, 15, t0 + 1s);
    EXPECT_FALSE(m.moving(t0 + 2s)) << "a tilt held at its end stop has stopped";
    // Back up from the end stop at once: no time is lost at the stop.
    m.panTilt(0, 0, +1, 3, t0 + 2s);
    EXPECT_NEAR(m.position(t0 + 3s).tilt, -89.0, 1e-9);

    CameraCalibration ranged = dome();
    ranged.panRange = DegreeRange{-170.0, 170.0};
    MotionModel r(ranged, {160.0, 0.0, 0.0}, t0);
    r.panTilt(+1, 15, 0, 0, t0);
    EXPECT_DOUBLE_EQ(r.position(t0 + 1s).pan, 170.0);
}

TEST(MotionModel, ZoomTravelsItsRangeInZoomSecondsAndNarrowsTheView)
{
    MotionModel m(dome(), {}, t0);
    m.zoom(+1, t0);
    EXPECT_NEAR(m.position(t0 + 1s).zoom, 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(m.position(t0 + 5s).zoom, 1.0);
    m.zoom(-1, t0 + 5s);
    EXPECT_NEAR(m.position(t0 + 6s).zoom, 0.75, 1e-9);
    EXPECT_DOUBLE_EQ(m.fieldOfView(0.0), 48.0);
    EXPECT_NEAR(m.fieldOfView(1.0), 2.4, 1e-9);
    EXPECT_NEAR(m.fieldOfView(0.5), std::sqrt(48.0 * 2.4), 1e-9);
}

TEST(MotionModel, ATelegramThatSeemsToComeBeforeTheLastCountsAsTheLast)
{
    MotionModel m(dome(), {}, t0 + 1s);
    m.panTilt(+1, 3, 0, 0, t0); // 1°/s, stamped before the model's time
    EXPECT_NEAR(m.position(t0 + 2s).pan, 1.0, 1e-9);
}

// Homing from anywhere ends where it says: the model of a dome that starts
// at an unknown place and runs the homing's motion lands on `reached`.
TEST(Homing, DrivesTheAxesWithEndStopsAgainstThemFromAnywhere)
{
    CameraCalibration ranged = dome();
    ranged.panRange = DegreeRange{-170.0, 170.0};
    for (const CameraCalibration &c : {dome(), ranged}) {
        const Homing h = planHoming(c, 25.0);
        for (const Position start : {Position{170.0, -90.0, 1.0}, Position{-170.0, 0.0, 0.0}}) {
            MotionModel m(c, start, t0);
            m.panTilt(h.motion.panDirection, h.motion.panStep, h.motion.tiltDirection,
                      h.motion.tiltStep, t0);
            m.zoom(h.motion.zoomDirection, t0);
            const Position p = m.position(t0 + h.duration);
            EXPECT_DOUBLE_EQ(p.tilt, 0.0);
            EXPECT_DOUBLE_EQ(p.zoom, 0.0);
            EXPECT_DOUBLE_EQ(h.reached.tilt, 0.0);
            EXPECT_DOUBLE_EQ(h.reached.zoom, 0.0);
            if (c.panRange) {
                EXPECT_DOUBLE_EQ(p.pan, -170.0);
                EXPECT_DOUBLE_EQ(h.reached.pan, -170.0);
            } else {
                EXPECT_EQ(h.motion.panDirection, 0) << "an endless pan has no stop to find";
                EXPECT_DOUBLE_EQ(h.reached.pan, 25.0);
            }
        }
        EXPECT_LE(h.duration, std::chrono::milliseconds(6000)) << "zoom_seconds and a margin";
    }
}

} // namespace
} // namespace ptztools
