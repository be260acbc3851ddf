// The gateway's estimate of where each calibrated camera points, kept from
// the telegrams themselves: told by the line scheduler of every telegram
// the driver sent (ContinuousMove's, a move to a position's, the refreshes,
// the stops on the way out alike) with the time it is complete on the
// line, it counts each from then.
#pragma once

#include <chrono>
#include <map>
#include <string_view>

#include "calibration.h"
#include "camera_estimate.h"

namespace ptzonvif {

class PositionTracker {
public:
    using Time = std::chrono::steady_clock::time_point;

    // Every camera of `calibration` starts at pan 0, tilt 0 (or the end stop
    // nearest it) and the wide end, from `start` on.
    PositionTracker(const ptztools::LineCalibration &calibration, Time start);

    // A telegram written at `written`, complete on the line at `complete`.
    // Never throws: a telegram it cannot read moves no estimate.
    void telegram(std::string_view bytes, Time written, Time complete);

    // The estimate of a calibrated camera; none for another.
    ptztools::CameraEstimate *find(int camera);
    const ptztools::CameraEstimate *find(int camera) const;

private:
    std::map<int, ptztools::CameraEstimate> estimates_;
};

} // namespace ptzonvif
