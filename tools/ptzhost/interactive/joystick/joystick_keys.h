// The joystick beside the keyboard: its actions as the key controller's.
// Its motion and focus go out as they are, and the keys' own motion is then
// no more (the last to move the camera has it); its menu and camera buttons
// go through the key controller, which keeps the menu mode and stops what
// the keys set moving first.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "interactive_keys.h"
#include "joystick_controller.h"

namespace ptztools {

// The camera after `current` among those opened, in the order of their
// addresses, and after the last the first; none when there is no other.
std::optional<int> nextCamera(const std::set<int> &opened, int current);

struct JoystickKeyActions {
    std::vector<KeyAction> actions;
    std::string message; // empty when nothing to say
};

// Whether the keys' outcome opens the menu or leaves the camera, so that
// what the stick has going is to stop first, at once.
bool keysTakeTheStickOff(const KeyController::Outcome &outcome, bool menuWasOpen, bool menuOpen);

JoystickKeyActions joystickKeyActions(const std::vector<JoystickAction> &actions,
                                      KeyController &keys, const std::set<int> &opened,
                                      std::optional<int> current);

} // namespace ptztools
