#include "joystick_controller.h"

#include <algorithm>

namespace ptztools {
namespace {

AxisDrive axisDrive(double deflection, bool invert, const StepLadder &steps,
                    const StickShape &shape)
{
    double shaped = shapedDeflection(invert ? -deflection : deflection, shape);
    auto rung = steps.rungFor(shaped);
    if (!rung)
        return {};
    return {shaped < 0 ? -1 : 1, rung};
}

struct MenuButton {
    PadButton button;
    const char *event;
};
constexpr MenuButton kMenuButtons[]{{PadButton::DpadUp, "NORTH"},
                                    {PadButton::DpadDown, "SOUTH"},
                                    {PadButton::DpadLeft, "WEST"},
                                    {PadButton::DpadRight, "EAST"},
                                    {PadButton::A, "OK"}};

} // namespace

JoystickController::JoystickController(const AxisSteps &pan, const AxisSteps &tilt,
                                       const JoystickOptions &options)
    : options_(options), panSteps_(pan, options.maxStep), tiltSteps_(tilt, options.maxStep)
{
}

JoystickController::Drive JoystickController::wantedDrive(bool menuOpen) const
{
    if (!connected_ || menuOpen)
        return {};
    Drive drive;
    drive.pan = axisDrive(axes_.leftX, options_.invertPan, panSteps_, options_.shape);
    drive.tilt = axisDrive(axes_.leftY, options_.invertTilt, tiltSteps_, options_.shape);
    // Zoom has no steps of its own here: only its direction reaches the line.
    double zoom = std::clamp(axes_.rightTrigger - axes_.leftTrigger + axes_.rightY, -1.0, 1.0);
    double shaped = shapedDeflection(zoom, {options_.shape.deadzone, StickCurve::Linear});
    drive.zoom = shaped > 0 ? 1 : shaped < 0 ? -1 : 0;
    return drive;
}

// Pan and tilt at the host speed of their step; zoom and focus at the
// speed of the top step, of which this kind of camera takes the direction.
JoystickMove JoystickController::moveFor(const Drive &drive) const
{
    auto speed = [](const AxisDrive &axis) {
        return axis.rung ? axis.direction * axis.rung->speed : 0;
    };
    return {speed(drive.pan), speed(drive.tilt), drive.zoom * panSteps_.top().speed};
}

void JoystickController::stopNow(std::vector<JoystickAction> &actions,
                                 std::chrono::milliseconds now)
{
    if (sent_.moving()) {
        actions.emplace_back(JoystickMove{});
        sent_ = {};
        lastMotion_ = now;
    }
    if (focus_ != 0) {
        actions.emplace_back(JoystickFocus{});
        focus_ = 0;
    }
}

std::vector<JoystickAction> JoystickController::halt(std::chrono::milliseconds now)
{
    std::vector<JoystickAction> actions;
    stopNow(actions, now);
    return actions;
}

void JoystickController::button(const ButtonChange &change, bool &menuOpen,
                                std::chrono::milliseconds now, Outcome &out)
{
    const bool shoulder =
        change.button == PadButton::LeftShoulder || change.button == PadButton::RightShoulder;
    const int focusDirection = change.button == PadButton::RightShoulder ? 1 : -1;
    if (!change.down) {
        if (shoulder && focus_ == focusDirection) {
            out.actions.emplace_back(JoystickFocus{});
            focus_ = 0;
        }
        return;
    }
    if (change.button == PadButton::Start) {
        // Nothing goes on moving underneath the menu, nor after it.
        stopNow(out.actions, now);
        out.actions.emplace_back(JoystickMenuToggle{});
        menuOpen = !menuOpen;
        return;
    }
    if (change.button == PadButton::Back) {
        stopNow(out.actions, now); // the camera left behind is not left running
        out.actions.emplace_back(JoystickNextCamera{});
        return;
    }
    if (menuOpen) {
        for (const MenuButton &menu : kMenuButtons)
            if (change.button == menu.button)
                out.actions.emplace_back(JoystickMenuKey{menu.event});
        if (shoulder)
            out.message = "the menu is open: Start closes it";
        return;
    }
    if (shoulder && focus_ != focusDirection) {
        focus_ = focusDirection;
        out.actions.emplace_back(JoystickFocus{focus_ * panSteps_.top().speed});
    }
}

JoystickController::Outcome JoystickController::update(const ControllerReading &reading,
                                                       std::chrono::milliseconds now, bool menuOpen)
{
    Outcome out;
    if (reading.lost || (connected_ && !reading.connected)) {
        bool wasDriving = sent_.moving() || focus_ != 0;
        stopNow(out.actions, now); // at once, whatever the interval
        out.message = wasDriving ? "controller lost: camera stopped" : "controller lost";
        connected_ = false;
    }
    if (reading.connected && !connected_)
        out.message += (out.message.empty() ? "" : "; ") + reading.name + " connected";
    connected_ = reading.connected;
    name_ = reading.connected ? reading.name : std::string();
    axes_ = reading.connected ? reading.axes : PadAxes{};

    bool menu = menuOpen;
    for (const ButtonChange &change : reading.buttons)
        button(change, menu, now, out);

    wanted_ = wantedDrive(menu);
    if (menu && sent_.moving())
        stopNow(out.actions, now); // the keyboard opened the menu under a moving stick
    if (wanted_ != sent_ && (!lastMotion_ || now - *lastMotion_ >= options_.interval)) {
        out.actions.emplace_back(moveFor(wanted_));
        sent_ = wanted_;
        lastMotion_ = now;
    }
    return out;
}

std::optional<std::chrono::milliseconds> JoystickController::heldBackUntil() const
{
    if (wanted_ == sent_ || !lastMotion_)
        return std::nullopt;
    return *lastMotion_ + options_.interval;
}

} // namespace ptztools
