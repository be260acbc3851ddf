#include "joystick_keys.h"

#include <algorithm>

namespace ptztools {

std::optional<int> nextCamera(const std::set<int> &opened, int current)
{
    if (opened.empty())
        return std::nullopt;
    auto after = opened.upper_bound(current);
    int next = after != opened.end() ? *after : *opened.begin();
    if (next == current)
        return std::nullopt;
    return next;
}

bool keysTakeTheStickOff(const KeyController::Outcome &outcome, bool menuWasOpen, bool menuOpen)
{
    return (menuOpen && !menuWasOpen) ||
           std::any_of(outcome.actions.begin(), outcome.actions.end(),
                       [](const KeyAction &a) { return std::holds_alternative<CameraAction>(a); });
}

JoystickKeyActions joystickKeyActions(const std::vector<JoystickAction> &actions,
                                      KeyController &keys, const std::set<int> &opened,
                                      std::optional<int> current)
{
    JoystickKeyActions out;
    auto take = [&out](KeyController::Outcome outcome) {
        out.actions.insert(out.actions.end(), outcome.actions.begin(), outcome.actions.end());
        if (!outcome.message.empty())
            out.message = outcome.message;
    };
    for (const JoystickAction &action : actions) {
        if (const auto *move = std::get_if<JoystickMove>(&action)) {
            keys.motionReplaced();
            out.actions.emplace_back(MoveAction{move->pan, move->tilt, move->zoom});
        } else if (const auto *focus = std::get_if<JoystickFocus>(&action)) {
            out.actions.emplace_back(FocusAction{focus->value});
        } else if (const auto *key = std::get_if<JoystickMenuKey>(&action)) {
            out.actions.emplace_back(MenuAction{key->event});
        } else if (std::holds_alternative<JoystickMenuToggle>(action)) {
            take(keys.toggleMenu());
        } else if (auto next = current ? nextCamera(opened, *current) : std::nullopt) {
            take(keys.switchCamera(*next));
        } else {
            out.message = "no other camera open: c N Enter opens one, Back then steps to it";
        }
    }
    return out;
}

} // namespace ptztools
