// The XML of a calibrated camera's positions: the spaces it supports, its
// position as a PTZVector, its presets.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "camera_positions.h"

namespace ptzonvif {

// The elements of tt:PTZSpaces that a calibrated camera adds before the
// continuous ones: absolute and relative, pan/tilt and zoom.
std::string positionSpacesXml();
// A tt:PTZVector's content in the generic position spaces.
std::string positionVectorXml(const ptztools::CameraCalibration &c, const ptztools::Position &p);
// tptz:Preset elements, each with its name and position.
std::string presetsXml(const ptztools::CameraCalibration &c,
                       const std::map<int32_t, PresetPlace> &presets);
// The default spaces of a PTZConfiguration, in the schema's order (the
// schema's own spelling, DefaultAbsolutePantTiltPositionSpace).
std::string defaultPositionSpacesXml();

} // namespace ptzonvif
