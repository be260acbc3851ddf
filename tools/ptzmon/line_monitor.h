// What ptzmon does with the bytes it hears: decode them, keep the virtual
// camera's state, print every telegram, malformed run and flag, and a summary
// at the end.
#pragma once

#include <ostream>
#include <string_view>

#include "camera_model.h"
#include "line_settings.h"
#include "telegram_decoder.h"

namespace ptztools {

class LineMonitor {
public:
    LineMonitor(std::ostream &out, bool json, std::chrono::milliseconds timerInterval,
                MonitorTime start);

    // Tells where a host finds the virtual camera.
    void announceVirtualCamera(const std::string &path, const std::string &link,
                               const LineSettings &settings);
    void received(std::string_view bytes, MonitorTime now);
    // No bytes for a while: flags stale motions; when `lineQuiet`, a telegram
    // left half-read is reported as truncated.
    void idle(MonitorTime now, bool lineQuiet);
    // End of input: reports what is still held, then the summary.
    void finish(MonitorTime now);

    const CameraModel &model() const { return model_; }
    std::size_t malformedBytes() const { return malformedBytes_; }

private:
    void show(const std::vector<DecodedItem> &items, MonitorTime now);
    void show(const std::vector<CameraFlag> &flags, MonitorTime now);
    void summary();
    double seconds(MonitorTime now) const;
    long long millis(MonitorTime now) const;

    std::ostream &out_;
    bool json_;
    MonitorTime start_;
    TelegramDecoder decoder_;
    CameraModel model_;
    std::size_t malformedRuns_ = 0;
    std::size_t malformedBytes_ = 0;
};

} // namespace ptztools
