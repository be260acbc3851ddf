#include "joystick_view.h"

#include <cstdio>

namespace ptztools {
namespace {

constexpr const char *kNoController = "no controller connected: plug one in, it is picked up";

struct AxisWords {
    const char *axis, *negative, *positive;
};
constexpr AxisWords kPan{"pan", "left", "right"};
constexpr AxisWords kTilt{"tilt", "down", "up"};

// One axis as "pan -0.50 step 7 left" (with the stick's position), "pan
// step 7 left" (without) or "left 7" (the direction and the step alone).
enum class AxisForm { WithPosition, Step, Bare };

std::string axisText(const AxisWords &words, double deflection, const AxisDrive &drive,
                     AxisForm form)
{
    char position[16];
    std::snprintf(position, sizeof position, "%+.2f", deflection);
    std::string text = std::string(words.axis) + " ";
    if (form == AxisForm::WithPosition)
        text += std::string(position) + " ";
    if (!drive.rung)
        return text + "stop";
    const char *direction = drive.direction < 0 ? words.negative : words.positive;
    const std::string step = std::to_string(drive.rung->step);
    if (form == AxisForm::Bare)
        return direction + (" " + step);
    return text + "step " + step + " " + direction;
}

std::string motionText(const JoystickController &joystick, AxisForm form, const char *gap)
{
    const PadAxes &axes = joystick.axes();
    std::string text = axisText(kPan, axes.leftX, joystick.pan(), form) + gap +
                       axisText(kTilt, axes.leftY, joystick.tilt(), form);
    if (joystick.zoom() != 0)
        text += gap + std::string(joystick.zoom() > 0 ? "zoom in" : "zoom out");
    if (joystick.focus() != 0)
        text += gap + std::string(joystick.focus() > 0 ? "focus far" : "focus near");
    return text;
}

} // namespace

std::string joystickHeading(const JoystickController &joystick)
{
    if (!joystick.connected())
        return kNoController;
    return joystick.name();
}

std::string joystickMotionText(const JoystickController &joystick)
{
    if (!joystick.connected())
        return {};
    return motionText(joystick, AxisForm::WithPosition, "   ");
}

std::vector<std::vector<std::string>> joystickScreenLines(const JoystickController &joystick)
{
    if (!joystick.connected())
        return {{std::string("joystick: ") + kNoController, "joystick: none connected, plug one in",
                 "no joystick connected"}};
    return {
        {"joystick: " + joystick.name(), joystick.name()},
        {"  " + joystickMotionText(joystick), motionText(joystick, AxisForm::WithPosition, "  "),
         motionText(joystick, AxisForm::Step, "  "), motionText(joystick, AxisForm::Bare, "  ")}};
}

} // namespace ptztools
