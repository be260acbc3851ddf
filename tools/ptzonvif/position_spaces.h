// ONVIF's generic position and translation spaces on a calibrated dome:
//
// - position, pan: x from -1 to 1 over -180..180° (endless) or the pan's
//   range; tilt: y from -1 to 1 over the tilt's range (lower to upper end
//   stop); zoom: 0 (wide end) to 1 (tele end), the model's own z;
// - generic translation: a translation of d moves by d times half the
//   range, the scale of the position space;
// - translation in the field of view (TranslationSpaceFov): x = 1 moves
//   the picture's width, y = 1 its height, at the zoom the camera has;
//   right and up are positive.
#pragma once

#include "calibration.h"
#include "motion_model.h"

namespace ptzonvif {

// The picture's height over its width (an analogue dome's 4:3).
inline constexpr double kPictureAspect = 3.0 / 4.0;

struct GenericPosition {
    double x = 0.0, y = 0.0, zoom = 0.0;
};

GenericPosition toGeneric(const ptztools::CameraCalibration &c, const ptztools::Position &p);
ptztools::Position fromGeneric(const ptztools::CameraCalibration &c, const GenericPosition &g);

// Degrees of pan and tilt a translation moves by.
struct Translation {
    double pan = 0.0, tilt = 0.0;
};
Translation genericTranslation(const ptztools::CameraCalibration &c, double x, double y);
Translation fieldOfViewTranslation(const ptztools::CameraCalibration &c, double zoom, double x,
                                   double y);

// The vertical field of view for a horizontal one, in degrees.
double verticalFieldOfView(double horizontal);

} // namespace ptzonvif
