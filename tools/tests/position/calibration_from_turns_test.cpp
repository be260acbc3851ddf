// A calibration from a technician's timed turns, and its file read back.
#include <gtest/gtest.h>

#include "calibration_from_turns.h"
#include "test_dome.h"

namespace ptztools {
namespace {

TEST(CalibrationFromTurns, StepsNotTimedFollowTheTypicalCurveBetweenTheTimedOnes)
{
    // Step 6 runs at twice the typical speed, step 12 at the typical one;
    // a second timing of step 12 replaces the first.
    const auto speeds = speedsFromTurns({{6, 360.0, 360.0 / (2 * 12.01)},
                                         {12, 360.0, 1.0},
                                         {12, 360.0, 360.0 / 71.63},
                                         {20, 360.0, 1.0},  // no such step
                                         {3, 360.0, 0.0}}); // no time
    EXPECT_NEAR(speeds[6], 2 * 12.01, 1e-9);
    EXPECT_NEAR(speeds[12], 71.63, 1e-9);
    EXPECT_NEAR(speeds[9], 35.55 * 1.5, 1e-9) << "half way from twice to once the typical";
    EXPECT_NEAR(speeds[0], 0.10 * 2, 1e-9) << "below the slowest step timed, its scale";
    EXPECT_NEAR(speeds[15], 120.24, 1e-9) << "above the fastest step timed, its scale";
    EXPECT_THROW(speedsFromTurns({{3, 360.0, 0.0}}), CalibrationError);
}

TEST(CalibrationFromTurns, TheFileWrittenReadsBackAsTheSameCalibration)
{
    LineCalibration line;
    line.cameras[1] = testing::testDome();
    line.cameras[1].homeOnStart = true;
    CameraCalibration ranged = testing::testDome();
    ranged.panRange = DegreeRange{-170.0, 170.0};
    ranged.tiltRange = {-10.0, 90.0};
    ranged.panDegreesPerSecond[3] = 1.234567;
    line.cameras[42] = ranged;
    EXPECT_EQ(parseCalibration(calibrationText(line), "written.toml").cameras, line.cameras)
        << calibrationText(line);
}

} // namespace
} // namespace ptztools
