// Moves to a position against a simulated dome on a simulated line: every
// telegram is complete a latency after it is sent, late by a random part of
// a telegram time, and the dome moves by its own (true) calibration. The
// estimate knows when each telegram was complete, as the line tells it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>

#include "move_planner.h"
#include "test_dome.h"

namespace ptztools {
namespace {

using namespace std::chrono_literals;
using Time = MotionModel::Time;
using Micros = std::chrono::microseconds;

CameraCalibration dome() { return testing::testDome(); }

// One camera on one line: the estimate the planner reads, the true dome,
// and the line between them.
class SimulatedLine {
public:
    SimulatedLine(const CameraCalibration &estimate, const CameraCalibration &truth,
                  std::uint32_t seed)
        : estimate_(estimate, {}, now_), truth_(truth, {}, now_), random_(seed)
    {
    }

    // Runs one move to its end; returns how many telegrams it took.
    int move(const MoveTarget &target)
    {
        int telegrams = 0;
        for (int asked = 0; asked < 100000; ++asked) {
            const MoveStep step = planMove(estimate_, now_, target);
            if (!(step.motion == estimate_.motion())) {
                send(step.motion);
                ++telegrams;
                continue; // asked again once the telegram is on the line
            }
            if (step.done)
                return telegrams;
            now_ += step.askAgain;
        }
        ADD_FAILURE() << "the move did not end";
        return telegrams;
    }

    Position truth() const { return truth_.position(now_); }
    Position estimate() const { return estimate_.position(now_); }
    Time now() const { return now_; }

private:
    void send(const CameraMotion &motion)
    {
        // 26 bytes at 9600 baud, late by up to 20 ms (the loop, the OS, a
        // device server).
        std::uniform_int_distribution<int> late(0, 20000);
        now_ += Micros(27083 + late(random_));
        for (MotionModel *m : {&estimate_, &truth_}) {
            m->panTilt(motion.panDirection, motion.panStep, motion.tiltDirection, motion.tiltStep,
                       now_);
            m->zoom(motion.zoomDirection, now_);
        }
    }

    Time now_{};
    MotionModel estimate_, truth_;
    std::mt19937 random_;
};

double panError(double a, double b) { return std::abs(wrapPan(a - b)); }

TEST(MovePlanner, EveryMoveEndsWithinHalfADegreeAndTwoHundredthsOfTheZoom)
{
    struct Case {
        MoveTarget target;
        Position expected;
    };
    const std::vector<Case> cases{
        {{90.0, -45.0, 0.5}, {90.0, -45.0, 0.5}},
        {{-179.0, -0.5, 1.0}, {-179.0, -0.5, 1.0}},   // the short way round, past -180
        {{170.0, -100.0, 0.0}, {170.0, -90.0, 0.0}},  // the tilt end stop is as far as it goes
        {{170.3, -90.0, 0.01}, {170.3, -90.0, 0.01}}, // a small step
        {{170.3, -90.0, 0.01}, {170.3, -90.0, 0.01}}, // none at all
    };
    SimulatedLine line(dome(), dome(), 1);
    for (const auto &c : cases) {
        line.move(c.target);
        const Position p = line.truth();
        EXPECT_LE(panError(p.pan, c.expected.pan), 0.5) << p.pan;
        EXPECT_NEAR(p.tilt, c.expected.tilt, 0.5);
        EXPECT_NEAR(p.zoom, c.expected.zoom, 0.02);
    }
}

TEST(MovePlanner, FiftyRandomMovesWithoutHomingStayWithinADegree)
{
    SimulatedLine line(dome(), dome(), 7);
    std::mt19937 random(42);
    std::uniform_real_distribution<double> pan(-180.0, 180.0), tilt(-90.0, 0.0), zoom(0.0, 1.0);
    double worst = 0.0;
    for (int i = 0; i < 50; ++i) {
        const MoveTarget target{pan(random), tilt(random), zoom(random)};
        line.move(target);
        const Position p = line.truth();
        worst = std::max({worst, panError(p.pan, *target.pan), std::abs(p.tilt - *target.tilt)});
        EXPECT_NEAR(p.zoom, *target.zoom, 0.02);
    }
    EXPECT_LE(worst, 1.0);
    EXPECT_LE(panError(line.estimate().pan, line.truth().pan), 1e-6)
        << "with the model exact, the estimate is the truth";
}

TEST(MovePlanner, AFarMoveRunsFastAndApproachesSlowly)
{
    CameraCalibration c = dome();
    MotionModel model(c, {}, Time{});
    const MoveStep far = planMove(model, Time{}, {120.0, std::nullopt, std::nullopt});
    EXPECT_EQ(far.motion.panDirection, 1);
    EXPECT_EQ(far.motion.panStep, 15) << "the bulk of a long way at the top speed";
    EXPECT_EQ(far.motion.tiltDirection, 0) << "an axis not asked for stays";
    const MoveStep near = planMove(model, Time{}, {-0.5, std::nullopt, std::nullopt});
    EXPECT_EQ(near.motion.panDirection, -1);
    EXPECT_LE(c.panDegreesPerSecond[static_cast<std::size_t>(near.motion.panStep)] * 0.03, 0.25)
        << "the approach at a step whose stop, 30 ms off, misses by under 0.25°";
    const MoveStep there = planMove(model, Time{}, {0.01, std::nullopt, std::nullopt});
    EXPECT_TRUE(there.done);
    EXPECT_EQ(there.motion, CameraMotion{});
}

} // namespace
} // namespace ptztools
