#include "joystick_view.h"

#include <cstdio>

namespace ptztools {
namespace {

std::string axisText(const char *axis, double deflection, const AxisDrive &drive,
                     const char *negative, const char *positive)
{
    char position[16];
    std::snprintf(position, sizeof position, "%+.2f", deflection);
    std::string text = std::string(axis) + " " + position + " ";
    if (!drive.rung)
        return text + "stop";
    return text + "step " + std::to_string(drive.rung->step) + " " +
           (drive.direction < 0 ? negative : positive);
}

} // namespace

std::string joystickHeading(const JoystickController &joystick)
{
    if (!joystick.connected())
        return "no controller connected: plug one in, it is picked up";
    return joystick.name();
}

std::string joystickMotionText(const JoystickController &joystick)
{
    if (!joystick.connected())
        return {};
    const PadAxes &axes = joystick.axes();
    std::string text = axisText("pan", axes.leftX, joystick.pan(), "left", "right") + "   " +
                       axisText("tilt", axes.leftY, joystick.tilt(), "down", "up");
    if (joystick.zoom() != 0)
        text += joystick.zoom() > 0 ? "   zoom in" : "   zoom out";
    if (joystick.focus() != 0)
        text += joystick.focus() > 0 ? "   focus far" : "   focus near";
    return text;
}

std::vector<std::string> joystickScreenLines(const JoystickController &joystick)
{
    std::vector<std::string> lines{"joystick: " + joystickHeading(joystick)};
    if (auto motion = joystickMotionText(joystick); !motion.empty())
        lines.push_back("  " + motion);
    return lines;
}

} // namespace ptztools
