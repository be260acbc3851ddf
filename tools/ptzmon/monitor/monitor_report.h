// What ptzmon prints about the line: every telegram with the state its
// camera is now in, every malformed run, the flags of the virtual camera
// (a motion left unrenewed, motion sent into an open menu), notes about the
// line; in words or JSON, through one renderer. The summary at the end is
// the line analysis's.
#pragma once

#include <chrono>
#include <string>

#include "camera_model.h"
#include "json_line.h"
#include "line_observer.h"
#include "line_settings.h"
#include "renderer.h"

namespace ptztools {

class MonitorReport final : public LineObserver {
public:
    MonitorReport(Renderer &renderer, std::chrono::milliseconds timerInterval, MonitorTime start);

    // Tells where a host finds the virtual camera.
    void announceVirtualCamera(const std::string &where, const std::string &link,
                               const LineSettings &settings);

    void telegram(const Telegram &telegram, MonitorTime now) override;
    void malformed(const Malformed &malformed, MonitorTime now) override;
    void tick(MonitorTime now) override;
    void lineNote(const std::string &message, MonitorTime now) override;
    void finish(MonitorTime now) override;

    const CameraModel &model() const { return model_; }
    // The virtual camera moves as calibrated domes do and tells where each
    // points (camera_model.h).
    void moveAsCalibrated(const LineCalibration &calibration, const DomeFaults &faults)
    {
        model_.moveAsCalibrated(calibration, faults);
    }
    std::size_t malformedBytes() const { return malformedBytes_; }

private:
    void show(const std::vector<CameraFlag> &flags, MonitorTime now);
    long long millis(MonitorTime now) const;

    Renderer &renderer_;
    MonitorTime start_;
    CameraModel model_;
    JsonLine line_;    // the line of each telegram, in JSON
    std::string text_; // and in words
    std::size_t malformedRuns_ = 0;
    std::size_t malformedBytes_ = 0;
};

} // namespace ptztools
