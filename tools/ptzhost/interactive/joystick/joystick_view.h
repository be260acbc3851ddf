// The joystick's lines on the interactive screen: which controller is in
// use, where its stick stands and the speed step that gives.
#pragma once

#include <string>
#include <vector>

#include "joystick_controller.h"

namespace ptztools {

// "Xbox 360 Controller", or what to do when none is connected.
std::string joystickHeading(const JoystickController &joystick);
// "pan +0.54 step 7 right   tilt -0.05 stop   zoom in   focus far"
std::string joystickMotionText(const JoystickController &joystick);
// The screen's lines, each in its forms for the screen's width, longest
// first: "joystick: " and the heading, then the motion ("  pan +0.54 step 7
// right   tilt -0.05 stop", down to "right 7  pan stop").
std::vector<std::vector<std::string>> joystickScreenLines(const JoystickController &joystick);

} // namespace ptztools
