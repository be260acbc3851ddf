#include "position_tracker.h"

#include <charconv>
#include <variant>

#include "telegram_decoder.h"

namespace ptzonvif {

PositionTracker::PositionTracker(const ptztools::LineCalibration &calibration, Time start)
{
    for (const auto &[camera, c] : calibration.cameras)
        estimates_.emplace(camera, ptztools::CameraEstimate(c, {}, start));
}

void PositionTracker::telegram(std::string_view bytes, Time written, Time complete)
{
    const ptztools::DecodedItem item = ptztools::decodeOne(bytes);
    const auto *t = std::get_if<ptztools::Telegram>(&item);
    if (t == nullptr)
        return;
    int camera = -1;
    const auto [end, error] =
        std::from_chars(t->address.data(), t->address.data() + t->address.size(), camera);
    if (error != std::errc{} || end != t->address.data() + t->address.size())
        return;
    ptztools::CameraEstimate *estimate = find(camera);
    if (estimate == nullptr)
        return;
    estimate->settle(written);
    using ptztools::TelegramKind;
    switch (t->kind) {
    case TelegramKind::PanTilt:
        estimate->panTilt(t->motion.panDirection, t->motion.panStep, t->motion.tiltDirection,
                          t->motion.tiltStep, complete);
        break;
    case TelegramKind::Zoom:
        estimate->zoom(t->code == pwc::protocol::zoomCodes.positive ? 1 : -1, complete);
        break;
    case TelegramKind::ZoomFocusStop: // stops the zoom and the focus alike
        estimate->zoom(0, complete);
        break;
    case TelegramKind::Focus:
    case TelegramKind::MenuKey:
        break;
    }
}

ptztools::CameraEstimate *PositionTracker::find(int camera)
{
    const auto found = estimates_.find(camera);
    return found == estimates_.end() ? nullptr : &found->second;
}

const ptztools::CameraEstimate *PositionTracker::find(int camera) const
{
    const auto found = estimates_.find(camera);
    return found == estimates_.end() ? nullptr : &found->second;
}

} // namespace ptzonvif
