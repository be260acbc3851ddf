// The gateway's estimate of where each calibrated camera points, kept from
// the telegrams themselves: a sink after the line's, it reads every
// telegram the driver sent (ContinuousMove's, a move to a position's, the
// refreshes, the stops on the way out alike) and counts it from the time
// the line has carried it.
#pragma once

#include <map>

#include "calibration.h"
#include "camera_estimate.h"
#include "host_session.h"
#include "line_time.h"

namespace ptzonvif {

class PositionTracker final : public ptztools::TelegramSink {
public:
    using Time = LineTime::Time;

    // Every camera of `calibration` starts at pan 0, tilt 0 (or the end stop
    // nearest it) and the wide end, from `start` on.
    PositionTracker(const ptztools::LineCalibration &calibration, LineTime &lineTime, Time start);

    // Never throws: a telegram it cannot read moves no estimate.
    void send(std::string_view bytes) override;

    // The estimate of a calibrated camera; none for another.
    ptztools::CameraEstimate *find(int camera);
    const ptztools::CameraEstimate *find(int camera) const;

private:
    LineTime &lineTime_;
    std::map<int, ptztools::CameraEstimate> estimates_;
};

} // namespace ptzonvif
