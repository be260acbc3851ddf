// `ptzhost calibrate` as a technician runs it, on ptzmon's modelled dome
// on a pseudo-terminal: the test answers the questions and times the turns
// as the technician would, from the moment the dome starts to turn.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "calibration.h"
#include "modelled_dome.h"
#include "scratch_dir.h"
#include "tool_process.h"

namespace ptztools::testing {
namespace {

using namespace std::chrono_literals;

// A fast dome: a full pan turn at step 15 in a second, the tilt's 90° at
// step 9 in about 0.85 s, the zoom in 1.5 s.
constexpr const char *kDome = R"([camera.1]
pan_degrees_per_second  = [0.3, 0.63, 1.41, 3.0, 9.57, 21.18, 36.03, 54.81, 79.62, 106.65, 134.91, 172.56, 214.89, 258.06, 309.3, 360.0]
tilt_degrees_per_second = [0.3, 0.63, 1.41, 3.0, 9.57, 21.18, 36.03, 54.81, 79.62, 106.65, 134.91, 172.56, 214.89, 258.06, 309.3, 360.0]
pan_endless = true
tilt_range_degrees = [-90.0, 0.0]
zoom_seconds = 1.5
field_of_view_degrees = [48.0, 2.4]
)";

class Calibrate : public ::testing::Test {
protected:
    ScratchDir scratch{"ptz_calibrate"};
    std::unique_ptr<ToolProcess> dome, host;

    void TearDown() override
    {
        for (auto *p : {&host, &dome})
            if (*p) {
                (*p)->signal(SIGTERM);
                (*p)->wait();
            }
    }

    // The next row of the dome's report whose meaning holds `what`.
    void awaitDome(const std::string &what)
    {
        for (;;) {
            const auto row = dome->row(20s);
            ASSERT_TRUE(row) << "the dome never heard " << what;
            const auto item = nlohmann::json::parse(*row, nullptr, false);
            if (item.is_object() && item.value("meaning", "").find(what) != std::string::npos)
                return;
        }
    }

    // The host's next question, which must hold `what`.
    void awaitQuestion(const std::string &what)
    {
        for (;;) {
            const auto row = host->row(20s);
            ASSERT_TRUE(row) << "no question holding " << what << "\n" << scratch.read("host.err");
            if (row->find(what) != std::string::npos)
                return;
        }
    }

    // Enter now, and again `seconds` after the dome starts `turning`: the
    // dome acts on a telegram once its `bytes` are through at 9600 baud,
    // after the dome has told it. (This wait is the technician's, the
    // quantity measured: no event marks the end of a turn.)
    void timeTurn(const std::string &turning, double seconds, int bytes = 26)
    {
        host->write("\n");
        awaitDome(turning);
        std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                      std::chrono::duration<double>(seconds + bytes * 10 / 9600.0));
        host->write("\n");
    }
};

TEST_F(Calibrate, TheTurnsTimedGiveTheDomesSpeedsAndTheFileReadsBack)
{
    startModelledDome(dome, scratch, kDome);
    ASSERT_FALSE(HasFatalFailure());
    // Another camera's table in the file stays.
    std::ofstream(scratch.path("site.toml")) << std::string(kDome).replace(8, 1, "7");
    host = std::make_unique<ToolProcess>(
        std::vector<std::string>{PTZHOST, "calibrate", "--port", scratch.path("line"), "--camera",
                                 "1", "--output", scratch.path("site.toml"), "--pan-steps", "15",
                                 "--tilt-steps", "9", DRIVER},
        ToolStreams{.errors = scratch.path("host.err")});
    awaitQuestion("Tilt end stops");
    host->write("\n");
    awaitQuestion("Pan end stops");
    host->write("\n");
    awaitQuestion("field of view");
    host->write("48 2.4\n");
    awaitQuestion("one full turn");
    timeTurn("pan right step 15", 1.0);
    awaitQuestion("lower end stop");
    awaitDome("tilt down step 15");
    host->write("\n"); // (the modelled dome's tilt starts at its upper stop: no matter)
    awaitQuestion("tilts up");
    timeTurn("tilt up step 9", 90.0 / 106.65);
    awaitQuestion("wide end");
    host->write("\n");
    awaitQuestion("tele end");
    timeTurn("zoom in", 1.5, 18);
    awaitQuestion("calibrated");
    ASSERT_EQ(host->wait(), 0) << scratch.read("host.err");

    const LineCalibration written = readCalibration(scratch.path("site.toml"));
    ASSERT_NE(written.find(7), nullptr) << scratch.read("site.toml");
    const CameraCalibration *c = written.find(1);
    ASSERT_NE(c, nullptr) << scratch.read("site.toml");
    // A busy machine may be late with a press by some milliseconds.
    EXPECT_NEAR(c->panDegreesPerSecond[15], 360.0, 360.0 * 0.06);
    EXPECT_NEAR(c->tiltDegreesPerSecond[9], 106.65, 106.65 * 0.08);
    EXPECT_NEAR(c->zoomSeconds, 1.5, 1.5 * 0.06);
    EXPECT_TRUE(c->panEndless());
    EXPECT_EQ(c->tiltRange, (DegreeRange{-90.0, 0.0}));
}

} // namespace
} // namespace ptztools::testing
