// What a dome that reports no position is known to do, measured once per
// camera and kept in a file per line (TOML):
//
//   [camera.1]
//   pan_degrees_per_second  = [16 values, by speed step 0..15]
//   tilt_degrees_per_second = [16 values]
//   pan_endless = true                  # or pan_range_degrees = [min, max]
//   tilt_range_degrees = [-90.0, 0.0]   # end stops; 0 = horizontal, up is +
//   zoom_seconds = 4.0                  # full travel, wide end to tele end
//   field_of_view_degrees = [48.0, 2.4] # horizontal, wide end and tele end
//   home_on_start = true                # run the homing before serving moves
//
// Every key but home_on_start is required; a key the file does not know is
// an error, with its line, so that a misspelt key never passes for a default.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ptztools {

inline constexpr int kSpeedSteps = 16;

// A calibration file that cannot be used: "FILE:LINE: what is wrong".
class CalibrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DegreeRange {
    double min = 0.0;
    double max = 0.0;
    bool operator==(const DegreeRange &) const = default;
};

struct CameraCalibration {
    std::array<double, kSpeedSteps> panDegreesPerSecond{};
    std::array<double, kSpeedSteps> tiltDegreesPerSecond{};
    std::optional<DegreeRange> panRange; // none: pan turns endlessly
    DegreeRange tiltRange;
    double zoomSeconds = 0.0;
    double wideFieldOfView = 0.0; // degrees, horizontal
    double teleFieldOfView = 0.0;
    bool homeOnStart = false;

    bool panEndless() const { return !panRange.has_value(); }
    bool operator==(const CameraCalibration &) const = default;
};

// The calibration of every camera of a line, by camera number.
struct LineCalibration {
    std::map<int, CameraCalibration> cameras;

    // The camera's calibration, or none for a camera the file leaves out.
    const CameraCalibration *find(int camera) const
    {
        auto it = cameras.find(camera);
        return it == cameras.end() ? nullptr : &it->second;
    }
};

// Reads calibration text; `name` names it in messages. Throws
// CalibrationError.
LineCalibration parseCalibration(std::string_view text, const std::string &name);
// Reads a calibration file. Throws CalibrationError.
LineCalibration readCalibration(const std::string &path);

} // namespace ptztools
