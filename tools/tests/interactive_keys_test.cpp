// The interactive mode's keys without a terminal: which host calls each key
// sequence makes, and what the screen is told (speed step, menu mode, number
// typed, motion).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver_probe.h"
#include "interactive_keys.h"
#include "linked_driver.h"
#include "setup_error.h"
#include "telegram_decoder.h"

namespace ptztools {
namespace {

using namespace std::chrono_literals;
constexpr auto kWindow = 700ms;

std::string text(const KeyAction &action)
{
    struct {
        std::string operator()(const MoveAction &a) const
        {
            return "move " + std::to_string(a.pan) + " " + std::to_string(a.tilt) + " " +
                   std::to_string(a.zoom);
        }
        std::string operator()(const FocusAction &a) const
        {
            return "focus " + std::to_string(a.value);
        }
        std::string operator()(const MenuAction &a) const { return "menu " + a.event; }
        std::string operator()(const PresetAction &a) const
        {
            return "preset " + std::to_string(a.number);
        }
        std::string operator()(const CameraAction &a) const
        {
            return "camera " + std::to_string(a.address);
        }
        std::string operator()(const QuitAction &) const { return "quit"; }
    } visitor;
    return std::visit(visitor, action);
}

// Keys as words: Right Left Up Down PgUp PgDn Enter Bksp Esc Space, or one
// character. A word ending in ~ comes 50 ms after the key before (a key
// being held); every other key a second after it.
Key key(const std::string &word)
{
    using Kind = Key::Kind;
    const std::pair<const char *, Kind> named[]{
        {"Right", Kind::Right}, {"Left", Kind::Left},      {"Up", Kind::Up},
        {"Down", Kind::Down},   {"PgUp", Kind::PageUp},    {"PgDn", Kind::PageDown},
        {"Enter", Kind::Enter}, {"Bksp", Kind::Backspace}, {"Esc", Kind::Escape}};
    for (const auto &[name, kind] : named)
        if (word == name)
            return {kind};
    if (word == "Space")
        return {Kind::Char, ' '};
    EXPECT_EQ(word.size(), 1u) << word;
    return {Kind::Char, word[0]};
}

// The keys with the speed steps of the linked driver, as the interactive
// mode probes them: step 6 starts at host speed 954, step 7 at 1514.
KeyController keysOnTheDriver(std::chrono::milliseconds repeatWindow)
{
    return KeyController(repeatWindow, probeSpeedSteps(linkedDriver(), Axis::Pan));
}

struct Typed {
    std::vector<std::string> actions;
    std::string lastMessage;
};

Typed type(KeyController &keys, const std::string &sequence)
{
    Typed typed;
    std::istringstream words(sequence);
    std::chrono::milliseconds now{0};
    for (std::string word; words >> word;) {
        bool held = word.size() > 1 && word.back() == '~';
        if (held)
            word.pop_back();
        now += held ? 50ms : 1000ms;
        KeyController::Outcome out = keys.press(key(word), now);
        for (const KeyAction &a : out.actions)
            typed.actions.push_back(text(a));
        if (!out.message.empty())
            typed.lastMessage = out.message;
    }
    return typed;
}

// With releases reported: "^Right" lets go of Right; every other word is a
// press (one pressed again before its release is held, as the Windows
// console repeats a held key).
Typed typeWithReleases(KeyController &keys, const std::string &sequence)
{
    Typed typed;
    std::istringstream words(sequence);
    std::chrono::milliseconds now{0};
    for (std::string word; words >> word;) {
        now += 30ms;
        const bool release = word.size() > 1 && word.front() == '^';
        KeyController::Outcome out =
            release ? keys.release(key(word.substr(1))) : keys.press(key(word), now);
        for (const KeyAction &a : out.actions)
            typed.actions.push_back(text(a));
    }
    return typed;
}

struct KeysCase {
    const char *name;
    std::string keys;
    std::vector<std::string> actions;
};

TEST(InteractiveKeys, EachKeySequenceMakesTheHostCallsItStandsFor)
{
    const std::vector<KeysCase> cases{
        {"an arrow starts, the same arrow again stops",
         "Right Right",
         {"move 954 0 0", "move 0 0 0"}},
        {"two axes make a diagonal", "Right Up", {"move 954 0 0", "move 954 954 0"}},
        {"the other arrow of an axis turns it round, the other axis stays",
         "Down Right Left",
         {"move 0 -954 0", "move 954 -954 0", "move -954 -954 0"}},
        {"stopping one axis leaves the other moving",
         "Left Up Left",
         {"move -954 0 0", "move -954 954 0", "move 0 954 0"}},
        {"a held arrow is one press; let go and pressed again, it stops",
         "Right Right~ Right~ Right~ Right",
         {"move 954 0 0", "move 0 0 0"}},
        {"a held zoom or focus key is one press too",
         "PgUp PgUp~ f f~",
         {"move 0 0 954", "focus 954"}},
        {"zoom in and out, by PgUp/PgDn or z/x",
         "PgUp PgDn x z z",
         {"move 0 0 954", "move 0 0 -954", "move 0 0 0", "move 0 0 954", "move 0 0 0"}},
        {"focus far, near, and again to stop", "f n n", {"focus 954", "focus -954", "focus 0"}},
        {"a speed change applies at once to what is moving",
         "Right PgUp + f -",
         {"move 954 0 0", "move 954 0 954", "move 1514 0 1514", "focus 1514", "move 954 0 954",
          "focus 954"}},
        {"a speed change while idle sends nothing", "+ + -", {}},
        {"space stops everything, moving or not",
         "Space Right Up PgUp f Space",
         {"move 0 0 0", "focus 0", "move 954 0 0", "move 954 954 0", "move 954 954 954",
          "focus 954", "move 0 0 0", "focus 0"}},
        {"the menu stops the motion first, then takes the arrows",
         "Right f m Up Down Left Right Enter m Right",
         {"move 954 0 0", "focus 954", "move 0 0 0", "focus 0", "menu OPEN_CLOSE_MENU",
          "menu NORTH", "menu SOUTH", "menu WEST", "menu EAST", "menu OK", "menu OPEN_CLOSE_MENU",
          "move 954 0 0"}},
        {"menu arrows repeat while held",
         "m Down Down~ Down~",
         {"menu OPEN_CLOSE_MENU", "menu SOUTH", "menu SOUTH", "menu SOUTH"}},
        {"a held menu key opens and closes nothing more", "m m~ m~", {"menu OPEN_CLOSE_MENU"}},
        {"menu S; Esc gives the arrows back without a telegram",
         "s s Up Esc Up",
         {"menu OPEN_MENU_S", "menu OPEN_MENU_S", "menu NORTH", "move 0 954 0"}},
        {"no zoom or focus while the menu is open", "m PgUp z f n", {"menu OPEN_CLOSE_MENU"}},
        {"Enter is OK outside the menu too, each press", "Enter Enter~", {"menu OK", "menu OK"}},
        {"digits then g go to a preset", "1 2 g 6 4 g", {"preset 12", "preset 64"}},
        {"Backspace takes a digit back, Esc drops the number", "6 5 Bksp g 7 Esc g", {"preset 6"}},
        {"a number longer than nine digits keeps nine",
         "1 2 3 4 5 6 7 8 9 9 9 g",
         {"preset 123456789"}},
        {"another key ends the number and acts", "1 2 Right g", {"move 954 0 0"}},
        {"digits move nothing, also in the menu",
         "m 3 Up g",
         {"menu OPEN_CLOSE_MENU", "menu NORTH"}},
        {"c N Enter switches camera, stopping the one left",
         "Right f c 1 2 Enter Up",
         {"move 954 0 0", "focus 954", "move 0 0 0", "focus 0", "camera 12", "move 0 954 0"}},
        {"a switch leaves the menu mode",
         "m c 2 Enter Up",
         {"menu OPEN_CLOSE_MENU", "camera 2", "move 0 954 0"}},
        {"c without digits switches nothing", "c Enter Esc", {}},
        {"g with its digits taken back is g alone", "5 Bksp g Right", {"move 954 0 0"}},
        // The instance opens its menu on m also over menu S: the arrows
        // stay with the menu until m closes it.
        {"menu S, then m",
         "s m Up m Up",
         {"menu OPEN_MENU_S", "menu OPEN_CLOSE_MENU", "menu NORTH", "menu OPEN_CLOSE_MENU",
          "move 0 954 0"}},
        {"Esc leaves menu mode; m then closes the menu still open",
         "m Esc Up m",
         {"menu OPEN_CLOSE_MENU", "move 0 954 0", "menu OPEN_CLOSE_MENU"}},
        {"each camera keeps its own menu",
         "m c 2 Enter Up c 1 Enter Up",
         {"menu OPEN_CLOSE_MENU", "camera 2", "move 0 954 0", "move 0 0 0", "camera 1",
          "menu NORTH"}},
        {"q quits, also while a number is typed", "4 q", {"quit"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.keys);
        KeyController keys = keysOnTheDriver(kWindow);
        EXPECT_EQ(type(keys, c.keys).actions, c.actions);
    }
}

TEST(InteractiveKeys, WithoutARepeatWindowEveryPressCounts)
{
    KeyController keys = keysOnTheDriver(0ms);
    EXPECT_EQ(type(keys, "Right Right~ Right~").actions,
              (std::vector<std::string>{"move 954 0 0", "move 0 0 0", "move 954 0 0"}));
}

// What the screen is told after the keys.
TEST(InteractiveKeys, StateShownOnTheScreen)
{
    KeyController keys = keysOnTheDriver(kWindow);
    EXPECT_EQ(keys.speedStep(), kFirstSpeedStep);
    type(keys, "Right Down PgDn n");
    EXPECT_EQ(keys.motion(), (MotionState{1, -1, -1, -1}));
    type(keys, "Space m");
    EXPECT_EQ(keys.motion(), MotionState{});
    EXPECT_TRUE(keys.menuMode());
    type(keys, "4 2");
    EXPECT_EQ(keys.entry(), KeyController::Entry::Preset);
    EXPECT_EQ(keys.entryDigits(), "42");
    type(keys, "c 7");
    EXPECT_EQ(keys.entry(), KeyController::Entry::Camera);
    EXPECT_EQ(keys.entryDigits(), "7");
    type(keys, "Bksp Bksp");
    EXPECT_EQ(keys.entry(), KeyController::Entry::None);
    EXPECT_TRUE(keys.menuMode());
    EXPECT_EQ(type(keys, "PgUp").lastMessage,
              "the menu is open: m closes it, Esc leaves menu mode");
    EXPECT_EQ(type(keys, "g").lastMessage, "type the preset number first, then g");
    EXPECT_EQ(type(keys, "c Enter").lastMessage, "type the camera address, then Enter");
    EXPECT_EQ(type(keys, "Esc 7 Bksp g").lastMessage, "type the preset number first, then g");
}

// The menu the keys believe open is the one the driver's instances keep:
// every menu telegram the driver sends, for any key sequence, agrees with
// the menu mode the screen shows.
TEST(InteractiveKeys, TheMenuStateFollowsEachCamerasDriverInstance)
{
    struct Sent {
        std::vector<std::string> meanings;
    };
    auto transmit = [](void *context, const char *bytes, int32_t length) -> int32_t {
        DecodedItem item = decodeOne(std::string_view(bytes, static_cast<std::size_t>(length)));
        if (const auto *t = std::get_if<Telegram>(&item))
            static_cast<Sent *>(context)->meanings.push_back(t->meaning);
        return length;
    };
    const DriverApi &driver = linkedDriver();
    for (const char *sequence : {"s m m", "m m s m", "m c 2 Enter m c 1 Enter m", "s Esc m m"}) {
        SCOPED_TRACE(sequence);
        KeyController keys = keysOnTheDriver(kWindow);
        std::map<int, Sent> sent;
        std::map<int, DriverInstance *> cameras;
        auto instance = [&](int address) {
            if (!cameras.contains(address))
                cameras[address] = driver.init(&sent[address], 0, "", transmit, 0);
            return cameras[address];
        };
        std::istringstream words(sequence);
        std::chrono::milliseconds now{0};
        for (std::string word; words >> word;) {
            now += 1000ms;
            for (const KeyAction &a : keys.press(key(word), now).actions)
                if (const auto *menu = std::get_if<MenuAction>(&a))
                    driver.handleEvent(instance(keys.camera()), menu->event.c_str(), "press");
            const auto &meanings = sent[keys.camera()].meanings;
            // The last menu telegram of this camera: open (or S) or close.
            const bool open = !meanings.empty() && meanings.back() != "menu close";
            if (word == "m") {
                EXPECT_EQ(keys.menuMode(), open) << ::testing::PrintToString(meanings);
            }
        }
        for (auto &[address, camera] : cameras)
            driver.release(camera);
    }
}

// + and - go through every step, one a press, and stop at the ends; each
// step's host speed makes the driver send exactly that step.
TEST(InteractiveKeys, SpeedKeysGoThroughAllSixteenStepsOfTheDriver)
{
    KeyController keys = keysOnTheDriver(kWindow);
    std::string down;
    for (int i = 0; i < kFirstSpeedStep + 1; ++i)
        down += "- ";
    EXPECT_EQ(type(keys, down).lastMessage, "already at the slowest step");
    EXPECT_EQ(keys.speedStep(), 0);

    std::vector<std::string> sent;
    auto transmit = [](void *context, const char *bytes, int32_t length) -> int32_t {
        static_cast<std::vector<std::string> *>(context)->emplace_back(
            bytes, static_cast<std::size_t>(length));
        return length;
    };
    const DriverApi &driver = linkedDriver();
    DriverInstance *camera = driver.init(&sent, 0, "", transmit, 0);
    for (int step = 0; step < 16; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(keys.speedStep(), step);
        sent.clear();
        driver.movePtz(camera, keys.speed(), -keys.speed(), 0);
        ASSERT_EQ(sent.size(), 1u);
        DecodedItem decoded = decodeOne(sent[0]);
        const auto *telegram = std::get_if<Telegram>(&decoded);
        ASSERT_NE(telegram, nullptr);
        EXPECT_EQ(telegram->motion.panStep, step);
        EXPECT_EQ(telegram->motion.tiltStep, step);
        type(keys, "+");
    }
    driver.release(camera);
    EXPECT_EQ(keys.speedStep(), 15);
    EXPECT_EQ(type(keys, "+").lastMessage, "already at the fastest step");
    EXPECT_EQ(keys.speedStep(), 15);
}

TEST(InteractiveKeys, WhereReleasesAreReportedHoldingMovesAndLettingGoStops)
{
    const std::vector<KeysCase> cases{
        {"held, the key moves; let go, it stops", "Right ^Right", {"move 954 0 0", "move 0 0 0"}},
        {"a held key repeating is one press", "Up Up Up Up ^Up", {"move 0 954 0", "move 0 0 0"}},
        {"two keys held make a diagonal, each let go stops its axis",
         "Right Up ^Right ^Up",
         {"move 954 0 0", "move 954 954 0", "move 0 954 0", "move 0 0 0"}},
        {"the other arrow turns the axis round; letting go of the first changes nothing",
         "Left Right ^Left ^Right",
         {"move -954 0 0", "move 954 0 0", "move 0 0 0"}},
        {"zoom and focus keys too",
         "z ^z PgDn PgDn ^PgDn f ^f n ^n",
         {"move 0 0 954", "move 0 0 0", "move 0 0 -954", "move 0 0 0", "focus 954", "focus 0",
          "focus -954", "focus 0"}},
        {"a held m opens the menu once; arrows there send menu keys, their release nothing",
         "m m m ^m Up ^Up m ^m Right ^Right",
         {"menu OPEN_CLOSE_MENU", "menu NORTH", "menu OPEN_CLOSE_MENU", "move 954 0 0",
          "move 0 0 0"}},
        {"the menu stops a held key's motion; its release then sends nothing",
         "Right m ^Right ^m",
         {"move 954 0 0", "move 0 0 0", "menu OPEN_CLOSE_MENU"}},
        {"space stops all while keys are held",
         "Right z Space ^Right ^z",
         {"move 954 0 0", "move 954 0 954", "move 0 0 0", "focus 0"}},
    };
    for (const auto &c : cases) {
        KeyController keys{KeyController::ReleasesReported{},
                           probeSpeedSteps(linkedDriver(), Axis::Pan)};
        EXPECT_EQ(typeWithReleases(keys, c.keys).actions, c.actions) << c.name;
        EXPECT_EQ(keys.motion(), MotionState{}) << c.name;
    }
    // Without releases reported, a release changes nothing.
    KeyController terminal = keysOnTheDriver(kWindow);
    EXPECT_EQ(typeWithReleases(terminal, "Right ^Right").actions,
              (std::vector<std::string>{"move 954 0 0"}));
}

// The keys take the steps the loaded driver reaches, whatever they are: a
// driver that reaches fewer steps gives fewer, at its own host speeds.
TEST(InteractiveKeys, SpeedKeysTakeTheStepsTheDriverReaches)
{
    AxisSteps probed;
    for (int step = 0; step < 16; ++step)
        probed.steps.push_back({step, std::nullopt, std::nullopt});
    probed.steps[3] = {3, 40, 99};
    probed.steps[9] = {9, 100, 21474836};
    KeyController keys(kWindow, probed);
    EXPECT_EQ(keys.speedStep(), 3); // the fastest at or below the first step
    EXPECT_EQ(keys.slowestStep(), 3);
    EXPECT_EQ(keys.fastestStep(), 9);
    EXPECT_EQ(type(keys, "Right + +").actions,
              (std::vector<std::string>{"move 40 0 0", "move 100 0 0"}));
    EXPECT_EQ(keys.speedStep(), 9);
    EXPECT_EQ(type(keys, "+").lastMessage, "already at the fastest step");

    probed.steps[3] = {3, std::nullopt, std::nullopt};
    probed.steps[9] = {9, std::nullopt, std::nullopt};
    EXPECT_THROW(KeyController(kWindow, probed), SetupError);
}

} // namespace
} // namespace ptztools
