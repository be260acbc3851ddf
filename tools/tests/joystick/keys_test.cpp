// The joystick beside the keyboard: its actions through the key controller,
// which keeps the menu mode and the keys' own motion.
#include <gtest/gtest.h>

#include "joystick_keys.h"

namespace ptztools {
namespace {

using namespace std::chrono_literals;

TEST(JoystickKeys, NextCameraAmongThoseOpened)
{
    const struct {
        std::set<int> opened;
        int current;
        std::optional<int> next;
    } cases[]{
        {{1, 3, 7}, 3, 7},      {{1, 3, 7}, 7, 1},
        {{1, 3, 7}, 1, 3},      {{3, 7}, 5, 7}, // the current one no longer among them
        {{4}, 4, std::nullopt}, {{}, 1, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nextCamera(c.opened, c.current), c.next)
            << testing::PrintToString(c.opened) << " from " << c.current;
}

TEST(JoystickKeys, StickMotionReplacesTheKeysMenuAndCameraGoThroughThem)
{
    AxisSteps steps; // the keys' own speed: one step is enough here
    steps.steps = {{6, 954, 1513}};
    KeyController keys(700ms, steps);
    keys.press({Key::Kind::Right}, 0ms);
    keys.press({Key::Kind::PageUp}, 1000ms);
    ASSERT_EQ(keys.motion(), (MotionState{1, 0, 1, 0}));

    // The stick moves the camera: the keys' motion is no more.
    auto out = joystickKeyActions({JoystickMove{0, 12024, 0}}, keys, {1}, 1);
    EXPECT_EQ(out.actions, (std::vector<KeyAction>{MoveAction{0, 12024, 0}}));
    EXPECT_EQ(keys.motion(), MotionState{});

    // Start twice in quick succession opens and closes: no repeat window.
    keys.press({Key::Kind::Char, 'f'}, 2000ms);
    out = joystickKeyActions({JoystickMove{}, JoystickMenuToggle{}}, keys, {1}, 1);
    EXPECT_EQ(out.actions,
              (std::vector<KeyAction>{MoveAction{}, FocusAction{}, MenuAction{"OPEN_CLOSE_MENU"}}));
    EXPECT_TRUE(keys.menuMode());
    out = joystickKeyActions({JoystickMenuKey{"SOUTH"}, JoystickMenuToggle{}}, keys, {1}, 1);
    EXPECT_EQ(out.actions,
              (std::vector<KeyAction>{MenuAction{"SOUTH"}, MenuAction{"OPEN_CLOSE_MENU"}}));
    EXPECT_FALSE(keys.menuMode());

    // Back: the next camera, the keys' motion stopped first, the menu mode left.
    keys.press({Key::Kind::Left}, 3000ms);
    keys.press({Key::Kind::Char, 'm'}, 4000ms);
    out = joystickKeyActions({JoystickNextCamera{}}, keys, {1, 2}, 1);
    EXPECT_EQ(out.actions, std::vector<KeyAction>{CameraAction{2}});
    EXPECT_FALSE(keys.menuMode());
    keys.press({Key::Kind::Left}, 5000ms);
    out = joystickKeyActions({JoystickNextCamera{}}, keys, {1, 2}, 2);
    EXPECT_EQ(out.actions, (std::vector<KeyAction>{MoveAction{}, CameraAction{1}}));
    out = joystickKeyActions({JoystickNextCamera{}}, keys, {1}, 1);
    EXPECT_EQ(out.actions, std::vector<KeyAction>{});
    EXPECT_EQ(out.message, "no other camera open: c N Enter opens one, Back then steps to it");
}

// The keys that take the camera from the stick: opening the menu (m, s)
// and switching camera; not closing the menu, nor moving.
TEST(JoystickKeys, MenuOpeningAndCameraSwitchingKeysStopTheStickFirst)
{
    const struct {
        const char *before; // typed first
        Key key;
        bool stops;
    } cases[]{
        {"", {Key::Kind::Char, 'm'}, true},   {"", {Key::Kind::Char, 's'}, true},
        {"m", {Key::Kind::Char, 'm'}, false}, // closes it
        {"m", {Key::Kind::Char, 's'}, false}, // the menu was open already
        {"c3", {Key::Kind::Enter}, true},     {"", {Key::Kind::Right}, false},
        {"", {Key::Kind::Char, ' '}, false},
    };
    AxisSteps steps; // the keys' own speed: one step is enough here
    steps.steps = {{6, 954, 1513}};
    for (const auto &c : cases) {
        KeyController keys(0ms, steps);
        auto now = 0ms;
        for (const char *ch = c.before; *ch != '\0'; ++ch)
            keys.press({Key::Kind::Char, *ch}, now += 1s);
        const bool menuBefore = keys.menuMode();
        auto outcome = keys.press(c.key, now += 1s);
        EXPECT_EQ(keysTakeTheStickOff(outcome, menuBefore, keys.menuMode()), c.stops)
            << "after '" << c.before << "', key " << static_cast<int>(c.key.kind) << " "
            << c.key.ch;
    }
}

} // namespace
} // namespace ptztools
