#include "position_spaces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ptzonvif {
namespace {

struct Span {
    double middle, half;
};

Span panSpan(const ptztools::CameraCalibration &c)
{
    if (!c.panRange)
        return {0.0, 180.0};
    return {(c.panRange->min + c.panRange->max) / 2, (c.panRange->max - c.panRange->min) / 2};
}

Span tiltSpan(const ptztools::CameraCalibration &c)
{
    return {(c.tiltRange.min + c.tiltRange.max) / 2, (c.tiltRange.max - c.tiltRange.min) / 2};
}

double toUnit(double value, Span s) { return s.half > 0 ? (value - s.middle) / s.half : 0.0; }

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

} // namespace

GenericPosition toGeneric(const ptztools::CameraCalibration &c, const ptztools::Position &p)
{
    return {std::clamp(toUnit(p.pan, panSpan(c)), -1.0, 1.0),
            std::clamp(toUnit(p.tilt, tiltSpan(c)), -1.0, 1.0), std::clamp(p.zoom, 0.0, 1.0)};
}

ptztools::Position fromGeneric(const ptztools::CameraCalibration &c, const GenericPosition &g)
{
    const Span pan = panSpan(c), tilt = tiltSpan(c);
    ptztools::Position p{pan.middle + g.x * pan.half, tilt.middle + g.y * tilt.half, g.zoom};
    if (!c.panRange)
        p.pan = ptztools::wrapPan(p.pan);
    return p;
}

Translation genericTranslation(const ptztools::CameraCalibration &c, double x, double y)
{
    return {x * panSpan(c).half, y * tiltSpan(c).half};
}

double verticalFieldOfView(double horizontal)
{
    return 2.0 * std::atan(std::tan(radians(horizontal) / 2) * kPictureAspect) * 180.0 /
           std::numbers::pi;
}

Translation fieldOfViewTranslation(const ptztools::CameraCalibration &c, double zoom, double x,
                                   double y)
{
    const double horizontal = ptztools::fieldOfView(c, zoom);
    return {x * horizontal, y * verticalFieldOfView(horizontal)};
}

} // namespace ptzonvif
