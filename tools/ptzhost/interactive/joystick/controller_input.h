// What a game controller or joystick tells the interactive mode, whatever
// reads it (SDL on Linux, XInput on Windows): whether one is connected, where
// its sticks and triggers stand, and which buttons went down or up.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ptztools {

// The buttons used, named after a gamepad's layout. A plain joystick's
// numbered buttons and its first hat are read as these (see the source).
enum class PadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
};

struct ButtonChange {
    PadButton button = PadButton::A;
    bool down = false; // pressed; false: let go
    bool operator==(const ButtonChange &) const = default;
};

// Sticks from -1 to +1, x positive to the right and y positive with the
// stick pushed away from the operator; triggers from 0 (at rest) to 1.
struct PadAxes {
    double leftX = 0, leftY = 0, rightY = 0;
    double leftTrigger = 0, rightTrigger = 0;
    bool operator==(const PadAxes &) const = default;
};

struct ControllerReading {
    bool connected = false;
    // The controller in use went away since the last reading (it may have
    // been replaced by another since).
    bool lost = false;
    std::string name;                  // for the screen: "Xbox 360 Controller"
    PadAxes axes;                      // all zero while none is connected
    std::vector<ButtonChange> buttons; // since the last reading, oldest first
};

class ControllerSource {
public:
    virtual ~ControllerSource() = default;
    // Takes what happened since the last call; never blocks.
    virtual ControllerReading read() = 0;
};

// The controllers of this system: SDL's game-controller and joystick input
// on Linux, XInput on Windows. `index` picks the controller by its place among those connected
// (0 the first); without one the first is used. None need be connected yet:
// one plugged in later is picked up, as is one plugged in again. Throws
// SetupError when the system's controller input cannot start.
std::unique_ptr<ControllerSource> openControllerSource(std::optional<int> index);

} // namespace ptztools
