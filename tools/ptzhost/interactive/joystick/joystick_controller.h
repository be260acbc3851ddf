// What a game controller does in ptzhost's interactive mode, without the
// device: its readings become the host calls they stand for.
//
// - The left stick pans and tilts. Each axis goes through the deadzone and
//   the curve onto the speed steps the loaded driver reaches (StepLadder).
// - The line's capacity is the limit: a new motion goes out only when the
//   step the driver would choose (or a direction) changes, and at most once
//   per interval, also the stop of a stick let go. A pan/tilt telegram
//   occupies a 9600-baud line for 27 ms.
// - The right trigger zooms in and the left one out; so does the right
//   stick, pushed away and pulled back. The shoulders drive focus near
//   (left) and far (right) while held.
// - Start opens and closes the camera's menu; while it is open the D-pad
//   sends the menu keys and A sends OK, and the stick moves nothing.
// - Back steps to the next camera.
// - A controller lost stops what it had going at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "controller_input.h"
#include "stick_mapping.h"

namespace ptztools {

inline constexpr int kDefaultJoystickIntervalMs = 100;

struct JoystickOptions {
    StickShape shape;
    bool invertPan = false, invertTilt = false;
    std::optional<int> maxStep; // the step of full deflection; the driver's top without
    std::chrono::milliseconds interval{kDefaultJoystickIntervalMs};
};

struct JoystickMove { // kivdll_movePtz
    int32_t pan = 0, tilt = 0, zoom = 0;
    bool operator==(const JoystickMove &) const = default;
};
struct JoystickFocus { // the focus drive, command 19
    int32_t value = 0;
    bool operator==(const JoystickFocus &) const = default;
};
struct JoystickMenuKey { // a menu button press: "NORTH", ..., "OK"
    std::string event;
    bool operator==(const JoystickMenuKey &) const = default;
};
struct JoystickMenuToggle { // "OPEN_CLOSE_MENU", and the host's menu mode flips
    bool operator==(const JoystickMenuToggle &) const = default;
};
struct JoystickNextCamera {
    bool operator==(const JoystickNextCamera &) const = default;
};
using JoystickAction = std::variant<JoystickMove, JoystickFocus, JoystickMenuKey,
                                    JoystickMenuToggle, JoystickNextCamera>;

// Where one stick axis is and what it asks of the camera.
struct AxisDrive {
    int direction = 0; // -1, 0, +1: pan left/right, tilt down/up
    std::optional<StepLadder::Rung> rung;
    bool operator==(const AxisDrive &) const = default;
};

class JoystickController {
public:
    // The probe's speed steps of the loaded driver for pan and tilt. Throws
    // SetupError when an axis reaches no step.
    JoystickController(const AxisSteps &pan, const AxisSteps &tilt, const JoystickOptions &options);

    struct Outcome {
        std::vector<JoystickAction> actions;
        std::string message; // for the status line; empty when nothing to say
    };
    // Takes a reading at `now` (a steady time). `menuOpen`: the host's menu
    // mode as it stands before these actions.
    Outcome update(const ControllerReading &reading, std::chrono::milliseconds now, bool menuOpen);
    // Stops at once whatever the controller has moving or focusing, before
    // the host switches camera or opens the menu from the keyboard; the
    // stick, if still deflected, starts a new motion an interval later.
    std::vector<JoystickAction> halt(std::chrono::milliseconds now);
    // When a motion held back by the interval may go out; none when the
    // camera does what the stick says.
    std::optional<std::chrono::milliseconds> heldBackUntil() const;

    // For the screen.
    bool connected() const { return connected_; }
    const std::string &name() const { return name_; }
    const PadAxes &axes() const { return axes_; }
    AxisDrive pan() const { return wanted_.pan; }
    AxisDrive tilt() const { return wanted_.tilt; }
    int zoom() const { return wanted_.zoom; }
    int focus() const { return focus_; }
    const StepLadder &panSteps() const { return panSteps_; }
    const StepLadder &tiltSteps() const { return tiltSteps_; }

private:
    struct Drive {
        AxisDrive pan, tilt;
        int zoom = 0;
        bool operator==(const Drive &) const = default;
        bool moving() const { return pan.direction != 0 || tilt.direction != 0 || zoom != 0; }
    };

    Drive wantedDrive(bool menuOpen) const;
    JoystickMove moveFor(const Drive &drive) const;
    void stopNow(std::vector<JoystickAction> &actions, std::chrono::milliseconds now);
    void button(const ButtonChange &change, bool &menuOpen, std::chrono::milliseconds now,
                Outcome &out);

    JoystickOptions options_;
    StepLadder panSteps_, tiltSteps_;
    bool connected_ = false;
    std::string name_;
    PadAxes axes_;
    Drive wanted_;  // what the stick asks for
    Drive sent_;    // what the camera was last told
    int focus_ = 0; // -1 near, +1 far, 0 stopped
    std::optional<std::chrono::milliseconds> lastMotion_;
};

} // namespace ptztools
