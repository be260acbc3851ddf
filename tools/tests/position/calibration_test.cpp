// The calibration file: what a technician writes is read as written, and
// every mistake is told with its line, never taken for a default.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calibration.h"
#include "scratch_dir.h"

namespace ptztools {
namespace {

const std::string kSpeeds = "[0.10, 0.21, 0.47, 1.00, 3.19, 7.06, 12.01, 18.27, 26.54, 35.55, "
                            "44.97, 57.52, 71.63, 86.02, 103.10, 120.24]";

std::string camera(const std::string &number, const std::string &extra = "",
                   const std::string &pan = "pan_endless = true\n")
{
    return "[camera." + number + "]\n" + "pan_degrees_per_second = " + kSpeeds + "\n" +
           "tilt_degrees_per_second = " + kSpeeds + "\n" + pan +
           "tilt_range_degrees = [-90.0, 0.0]\n"
           "zoom_seconds = 4.0\n"
           "field_of_view_degrees = [48.0, 2.4]\n" +
           extra;
}

TEST(Calibration, ReadsEveryKeyOfEachCamera)
{
    const LineCalibration line =
        parseCalibration(camera("1", "home_on_start = true\n") +
                             camera("7", "", "pan_range_degrees = [-170, 170]\n"),
                         "site.toml");
    ASSERT_EQ(line.cameras.size(), 2u);
    const CameraCalibration &one = *line.find(1);
    EXPECT_DOUBLE_EQ(one.panDegreesPerSecond[0], 0.10);
    EXPECT_DOUBLE_EQ(one.panDegreesPerSecond[15], 120.24);
    EXPECT_TRUE(one.panEndless());
    EXPECT_EQ(one.tiltRange, (DegreeRange{-90.0, 0.0}));
    EXPECT_DOUBLE_EQ(one.zoomSeconds, 4.0);
    EXPECT_DOUBLE_EQ(one.wideFieldOfView, 48.0);
    EXPECT_DOUBLE_EQ(one.teleFieldOfView, 2.4);
    EXPECT_TRUE(one.homeOnStart);
    const CameraCalibration &seven = *line.find(7);
    EXPECT_FALSE(seven.panEndless());
    EXPECT_EQ(seven.panRange, (DegreeRange{-170.0, 170.0})) << "whole numbers are numbers too";
    EXPECT_FALSE(seven.homeOnStart) << "homing is asked for, not assumed";
    EXPECT_EQ(line.find(2), nullptr);
}

struct BadFile {
    std::string text;
    std::string message;
};

TEST(Calibration, EveryMistakeIsToldWithItsLine)
{
    const std::vector<BadFile> cases{
        {camera("1", "home_on_strat = true\n"), "site.toml:8: camera.1: unknown key home_on_strat"},
        {"[cameras.1]\n", "site.toml:1: unknown key cameras (cameras are [camera.N])"},
        {camera("100"), "site.toml:1: camera.100: a camera number is 0 to 99"},
        {camera("x"), "site.toml:1: camera.x: a camera number is 0 to 99"},
        {camera("1", "", ""), "site.toml:1: camera.1: give pan_endless = true or "
                              "pan_range_degrees = [min, max]"},
        {camera("1", "pan_range_degrees = [0, 10]\n"),
         "site.toml:8: camera.1: pan_range_degrees: a pan that turns endlessly has no range"},
        {camera("1", "", "pan_range_degrees = [10, -10]\n"),
         "site.toml:4: camera.1: pan_range_degrees: the first value is the lower end stop, below "
         "the second"},
        {camera("1", "", "pan_range_degrees = [-200, 200]\n"),
         "site.toml:4: camera.1: pan_range_degrees: more than one turn between the end stops; a "
         "pan that turns further is endless"},
        {"[camera.1]\npan_degrees_per_second = [1, 2, 3]\n",
         "site.toml:2: camera.1: pan_degrees_per_second (one per speed step 0 to 15): wants 16 "
         "numbers, got 3"},
        {"[camera.1]\npan_degrees_per_second = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, "
         "15, -16]\n",
         "site.toml:2: camera.1: pan_degrees_per_second of step 15: wants a number above 0, got "
         "-16"},
        {"[camera.1]\npan_degrees_per_second = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, "
         "15, nan]\n",
         "site.toml:2: camera.1: pan_degrees_per_second of step 15: wants a number"},
        {camera("1", "zoom_seconds = 4.0\n"), "site.toml:8: Error while parsing key-value pair"},
        {"[camera.1]\nzoom_seconds = \"4\"\n", "site.toml:1: camera.1: pan_degrees_per_second is "
                                               "missing"},
        {"", "site.toml: no camera in it ([camera.N] tables)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseCalibration(c.text, "site.toml");
            ADD_FAILURE() << "taken";
        } catch (const CalibrationError &e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
        }
    }
}

TEST(Calibration, AFileThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    // A FIFO nobody writes would hold the gateway's start for ever.
    const testing::ScratchDir folder("ptz_calibration");
    const std::string fifo = folder.path("site.toml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(readCalibration(fifo), CalibrationError);
    EXPECT_THROW(readCalibration("/dev/null"), CalibrationError);
    EXPECT_THROW(readCalibration("/nonexistent/site.toml"), CalibrationError);
}

} // namespace
} // namespace ptztools
