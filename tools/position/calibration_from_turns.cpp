/*
 * Fills a speed table from a few timed turns and writes calibrations as TOML. speedsFromTurns
 * works on ratios to the typical curve, not on speeds, so the curve's shape is kept between the
 * timed steps. calibrationText is separate from it and takes a complete LineCalibration.
 */
#include "calibration_from_turns.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace ptztools {

std::array<double, kSpeedSteps> speedsFromTurns(const std::vector<TimedTurn> &turns)
{
    // The measured speed over the typical one, by step timed (the last
    // timing of a step counts).
    std::map<int, double> scale;
    // Unusable turns are passed over without an error. A full turn of 360 degrees in 300 s at step
    // 3 is 1.2 degrees a second; over the typical 1.00 that gives a scale of 1.2.
    for (const TimedTurn &t : turns)
        if (t.step >= 0 && t.step < kSpeedSteps && t.degrees > 0 && t.seconds > 0)
            scale[t.step] =
                t.degrees / t.seconds / kTypicalDomeSpeeds[static_cast<std::size_t>(t.step)];
    if (scale.empty())
        throw CalibrationError("no timed turn to calibrate from");
    std::array<double, kSpeedSteps> speeds{};
    for (int s = 0; s < kSpeedSteps; ++s) {
        // The first timed step at or above s. With step 4 at 1.2 and step 8 at 0.8, step 2 takes
        // 1.2 and step 10 takes 0.8. Step 5 lies a quarter of the way, so its factor is 1.1 and
        // its speed 7.06 * 1.1 = 7.766. The map is not empty here, so std::prev has an element to
        // step back to.
        const auto above = scale.lower_bound(s);
        double factor = 0.0;
        if (above == scale.end())
            factor = std::prev(above)->second;
        else if (above->first == s || above == scale.begin())
            factor = above->second;
        else {
            const auto below = std::prev(above);
            const double along =
                static_cast<double>(s - below->first) / (above->first - below->first);
            factor = below->second + along * (above->second - below->second);
        }
        speeds[static_cast<std::size_t>(s)] =
            kTypicalDomeSpeeds[static_cast<std::size_t>(s)] * factor;
    }
    return speeds;
}

namespace {

std::string number(double v)
{
    char text[32];
    // Ten significant digits without trailing zeros: 360 prints as "360" and becomes "360.0"
    // below.
    std::snprintf(text, sizeof text, "%.10g", v);
    std::string out = text;
    // TOML wants a float to look like one.
    if (out.find_first_of(".eE") == std::string::npos)
        out += ".0";
    return out;
}

std::string list(const double *values, std::size_t n)
{
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i)
        out += (i == 0 ? "" : ", ") + number(values[i]);
    return out + "]";
}

} // namespace

std::string calibrationText(const LineCalibration &line)
{
    std::string out;
    for (const auto &[camera, c] : line.cameras) {
        out += (out.empty() ? "" : "\n") + std::string("[camera.") + std::to_string(camera) + "]\n";
        out += "pan_degrees_per_second  = " +
               list(c.panDegreesPerSecond.data(), c.panDegreesPerSecond.size()) + "\n";
        out += "tilt_degrees_per_second = " +
               list(c.tiltDegreesPerSecond.data(), c.tiltDegreesPerSecond.size()) + "\n";
        // Just one of the two pan keys is written, because readCamera refuses a range beside
        // pan_endless = true.
        if (c.panRange) {
            const double range[] = {c.panRange->min, c.panRange->max};
            out += "pan_range_degrees = " + list(range, 2) + "\n";
        } else {
            out += "pan_endless = true\n";
        }
        const double tilt[] = {c.tiltRange.min, c.tiltRange.max};
        out += "tilt_range_degrees = " + list(tilt, 2) + "\n";
        out += "zoom_seconds = " + number(c.zoomSeconds) + "\n";
        const double fov[] = {c.wideFieldOfView, c.teleFieldOfView};
        out += "field_of_view_degrees = " + list(fov, 2) + "\n";
        out += std::string("home_on_start = ") + (c.homeOnStart ? "true" : "false") + "\n";
    }
    return out;
}

} // namespace ptztools
