// The joystick path as a whole, on SDL's virtual controllers: the device's
// axes and buttons, read through SDL, become host calls on the driver, and
// the telegrams it sends are checked byte for byte. Time is a number the
// test moves, so the interval is checked by counting, not by waiting.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller_input.h"
#include "driver_probe.h"
#include "joystick_controller.h"
#include "joystick_steering.h"
#include "joystick_view.h"
#include "linked_driver.h"

namespace ptztools {
namespace {

using namespace std::chrono_literals;

const AxisSteps &probedSteps(Axis axis)
{
    static const AxisSteps pan = probeSpeedSteps(linkedDriver(), Axis::Pan);
    static const AxisSteps tilt = probeSpeedSteps(linkedDriver(), Axis::Tilt);
    return axis == Axis::Pan ? pan : tilt;
}

// A controller that SDL sees as plugged in: a game controller by default,
// or a plain joystick.
class VirtualPad {
public:
    explicit VirtualPad(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER)
    {
        bool pad = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        int index = SDL_JoystickAttachVirtual(type, pad ? SDL_CONTROLLER_AXIS_MAX : 4,
                                              pad ? SDL_CONTROLLER_BUTTON_MAX : 8, pad ? 0 : 1);
        if (index < 0)
            throw std::runtime_error(std::string("no virtual controller: ") + SDL_GetError());
        handle_ = SDL_JoystickOpen(index);
        if (handle_ == nullptr)
            throw std::runtime_error(std::string("virtual controller not opened: ") +
                                     SDL_GetError());
        id_ = SDL_JoystickInstanceID(handle_);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad &) = delete;
    VirtualPad &operator=(const VirtualPad &) = delete;

    // The left stick (or a joystick's axes 0 and 1); y positive pushed away.
    void stick(double x, double y)
    {
        axis(0, x);
        axis(1, -y); // SDL counts y positive towards the operator
    }
    void axis(int axis, double value)
    {
        SDL_JoystickSetVirtualAxis(handle_, axis, static_cast<Sint16>(value * 32767));
    }
    void trigger(SDL_GameControllerAxis axis, double pressed)
    {
        SDL_JoystickSetVirtualAxis(handle_, axis, static_cast<Sint16>(-32768 + pressed * 65535));
    }
    void button(int button, bool down) { SDL_JoystickSetVirtualButton(handle_, button, down); }
    void hat(Uint8 value) { SDL_JoystickSetVirtualHat(handle_, 0, value); }
    void unplug()
    {
        if (handle_ == nullptr)
            return;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_)
                SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(handle_);
        handle_ = nullptr;
    }

private:
    SDL_Joystick *handle_ = nullptr;
    SDL_JoystickID id_ = -1;
};

// The source and the controller on one camera of the driver, with the
// menu mode a host keeps. Each poll returns what reached the line (each
// telegram without its STX and ETX) and the camera steps asked for.
class Rig {
public:
    explicit Rig(JoystickOptions options = {}, std::optional<int> index = std::nullopt)
        : steering_(openControllerSource(index), probedSteps(Axis::Pan), probedSteps(Axis::Tilt),
                    options)
    {
        camera_ = driver().init(this, 0, "<parameter name='address'>1</parameter>", collect, 0);
    }
    ~Rig() { driver().release(camera_); }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    std::vector<std::string> poll(std::chrono::milliseconds now)
    {
        sent_.clear();
        auto outcome = steering_.poll(now, menuOpen_);
        apply(outcome.actions);
        if (!outcome.message.empty())
            message = outcome.message;
        return std::move(sent_);
    }
    std::vector<std::string> halt(std::chrono::milliseconds now)
    {
        sent_.clear();
        apply(steering_.halt(now));
        return std::move(sent_);
    }

    const JoystickController &controller() const { return steering_.controller(); }
    std::chrono::milliseconds nextPoll(std::chrono::milliseconds now) const
    {
        return steering_.nextPoll(now);
    }
    bool menuOpen() const { return menuOpen_; }
    int motionCalls() const { return motionCalls_; }
    std::string message;

private:
    static const DriverApi &driver() { return linkedDriver(); }
    static int32_t collect(void *context, const char *bytes, int32_t length)
    {
        std::string telegram(bytes, static_cast<std::size_t>(length));
        EXPECT_EQ(telegram.front(), '\x02');
        EXPECT_EQ(telegram.back(), '\x03');
        static_cast<Rig *>(context)->sent_.push_back(telegram.substr(1, telegram.size() - 2));
        return length;
    }
    void apply(const std::vector<JoystickAction> &actions)
    {
        for (const JoystickAction &action : actions) {
            if (const auto *move = std::get_if<JoystickMove>(&action)) {
                ++motionCalls_;
                driver().movePtz(camera_, move->pan, move->tilt, move->zoom);
            } else if (const auto *focus = std::get_if<JoystickFocus>(&action)) {
                driver().execute(camera_, KIVDLL_COMMAND_FOCUS, focus->value);
            } else if (const auto *key = std::get_if<JoystickMenuKey>(&action)) {
                driver().handleEvent(camera_, key->event.c_str(), "press");
            } else if (std::holds_alternative<JoystickMenuToggle>(action)) {
                driver().handleEvent(camera_, "OPEN_CLOSE_MENU", "press");
                menuOpen_ = !menuOpen_;
            } else {
                sent_.emplace_back("next camera");
            }
        }
    }

    JoystickSteering steering_;
    DriverInstance *camera_ = nullptr;
    std::vector<std::string> sent_;
    bool menuOpen_ = false;
    int motionCalls_ = 0;
};

using Sent = std::vector<std::string>;
const std::string kStop = "AD01;GCF:2021364:2022000";

// SDL for each test, without its signal handlers, as the host runs it.
class JoystickPad : public testing::Test {
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(JoystickPad, DeflectionGivesTheDriversStepsAndFullDeflectionTheTop)
{
    const JoystickOptions plain;
    JoystickOptions exponential;
    exponential.shape.curve = StickCurve::Exponential;
    JoystickOptions inverted;
    inverted.invertPan = inverted.invertTilt = true;
    JoystickOptions slower;
    slower.maxStep = 9;
    JoystickOptions wideDeadzone;
    wideDeadzone.shape.deadzone = 0.25;
    const struct {
        const char *name;
        JoystickOptions options;
        double x, y;
        Sent sent;
    } cases[]{
        {"full right", plain, 1.0, 0.0, {"AD01;GCF:202136C:2022F00"}},
        {"full left and away", plain, -1.0, 1.0, {"AD01;GCF:2021369:2022FF0"}},
        {"full towards", plain, 0.0, -1.0, {"AD01;GCF:202136E:20220F0"}},
        // (0.5 - 0.08) / 0.92 of the travel: 7.3 of 16 steps
        {"half right", plain, 0.5, 0.0, {"AD01;GCF:202136C:2022700"}},
        {"a third towards, a little left", plain, -0.1, -0.3, {"AD01;GCF:202136F:2022030"}},
        {"just beyond the deadzone", plain, 0.09, 0.0, {"AD01;GCF:202136C:2022000"}},
        {"inside the deadzone", plain, 0.07, -0.07, {}},
        // e^(3 * 0.4565) - 1 over e^3 - 1: 2.5 of 16 steps
        {"half right, exponential", exponential, 0.5, 0.0, {"AD01;GCF:202136C:2022200"}},
        {"full right, exponential", exponential, 1.0, 0.0, {"AD01;GCF:202136C:2022F00"}},
        {"both axes inverted", inverted, 1.0, 0.5, {"AD01;GCF:202136F:2022F70"}},
        {"top step 9", slower, 1.0, -0.5, {"AD01;GCF:202136D:2022940"}},
        {"a wider deadzone", wideDeadzone, 0.2, 0.3, {"AD01;GCF:202136A:2022010"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VirtualPad pad;
        Rig rig(c.options);
        pad.stick(c.x, c.y);
        EXPECT_EQ(rig.poll(0ms), c.sent);
        EXPECT_EQ(rig.poll(500ms), Sent{}) << "the same step again";
    }
}

// A new motion only when a step or a direction changes.
TEST_F(JoystickPad, MovingWithinAStepSendsNothingNew)
{
    VirtualPad pad;
    Rig rig;
    pad.stick(0.50, 0.0);
    EXPECT_EQ(rig.poll(0ms), Sent{"AD01;GCF:202136C:2022700"});
    pad.stick(0.52, 0.0);
    EXPECT_EQ(rig.poll(200ms), Sent{});
    pad.stick(0.49, 0.02);
    EXPECT_EQ(rig.poll(400ms), Sent{});
    pad.stick(0.49, 0.5);
    EXPECT_EQ(rig.poll(600ms), Sent{"AD01;GCF:202136B:2022770"});
    EXPECT_EQ(rig.motionCalls(), 2);
}

TEST_F(JoystickPad, ReleaseGivesOneStopWithinOneInterval)
{
    VirtualPad pad;
    Rig rig;
    pad.stick(1.0, 0.0);
    EXPECT_EQ(rig.poll(0ms), Sent{"AD01;GCF:202136C:2022F00"});
    pad.stick(0.03, -0.05); // let go: back to near the centre
    EXPECT_EQ(rig.poll(40ms), Sent{}) << "held back by the interval";
    EXPECT_EQ(rig.controller().heldBackUntil(), 100ms);
    // The loop reads the controller every 20 ms, and when the stop is due.
    EXPECT_EQ(rig.nextPoll(40ms), 60ms);
    EXPECT_EQ(rig.nextPoll(90ms), 100ms);
    EXPECT_EQ(rig.poll(100ms), Sent{kStop});
    EXPECT_EQ(rig.poll(200ms), Sent{});
    EXPECT_EQ(rig.poll(300ms), Sent{});
    EXPECT_FALSE(rig.controller().heldBackUntil());
    EXPECT_EQ(rig.nextPoll(300ms), 320ms);
}

// The stick swept from one end to the other and back, faster than the
// line could follow, read every 5 ms: one motion per interval at most, and
// the camera ends where the stick does.
TEST_F(JoystickPad, AFastSweepMakesNoMoreMotionCallsThanTheIntervalAllows)
{
    const struct {
        std::chrono::milliseconds interval;
    } cases[]{{100ms}, {250ms}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.interval.count());
        VirtualPad pad;
        JoystickOptions options;
        options.interval = c.interval;
        Rig rig(options);
        std::optional<std::chrono::milliseconds> lastCall;
        const auto sweep = 2000ms;
        for (auto now = 0ms; now <= sweep; now += 5ms) {
            double phase = static_cast<double>(now.count() % 400) / 200; // 0 to 2
            pad.stick(phase < 1 ? 2 * phase - 1 : 3 - 2 * phase, 0.3);
            if (!rig.poll(now).empty()) {
                if (lastCall) {
                    EXPECT_GE(now - *lastCall, c.interval);
                }
                lastCall = now;
            }
        }
        EXPECT_LE(rig.motionCalls(), sweep / c.interval + 1);
        EXPECT_GE(rig.motionCalls(), sweep / c.interval / 2) << "it follows the stick";
        pad.stick(0.0, 0.0);
        Sent last;
        for (auto now = sweep + 5ms; now <= sweep + c.interval; now += 5ms)
            for (auto &telegram : rig.poll(now))
                last.push_back(telegram);
        EXPECT_EQ(last, Sent{kStop});
    }
}

TEST_F(JoystickPad, UnpluggedMidMoveStopsAtOnceAndOnePluggedInLaterIsPickedUp)
{
    Rig rig;
    EXPECT_EQ(rig.poll(0ms), Sent{});
    EXPECT_FALSE(rig.controller().connected());
    {
        VirtualPad pad;
        pad.stick(0.0, 1.0);
        EXPECT_EQ(rig.poll(1000ms), Sent{"AD01;GCF:202136A:20220F0"});
        EXPECT_EQ(rig.message, "Virtual Controller connected");
        EXPECT_TRUE(rig.controller().connected());
        pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
        EXPECT_EQ(rig.poll(1005ms), Sent{"AD01;GC7:202122E"});
        pad.unplug();
        // 10 ms after the motion: the stop does not wait for the interval.
        EXPECT_EQ(rig.poll(1010ms), (Sent{kStop, "AD01;GC7:2021224"}));
        EXPECT_EQ(rig.message, "controller lost: camera stopped");
        EXPECT_FALSE(rig.controller().connected());
    }
    EXPECT_EQ(rig.poll(2000ms), Sent{});
    VirtualPad again;
    again.stick(-1.0, 0.0);
    EXPECT_EQ(rig.poll(3000ms), Sent{"AD01;GCF:2021368:2022F00"});
    EXPECT_EQ(rig.message, "Virtual Controller connected");
}

TEST_F(JoystickPad, UnpluggedAtRestSendsNothing)
{
    VirtualPad pad;
    Rig rig;
    EXPECT_EQ(rig.poll(0ms), Sent{});
    pad.unplug();
    EXPECT_EQ(rig.poll(10ms), Sent{});
    EXPECT_EQ(rig.message, "controller lost");
}

TEST_F(JoystickPad, MenuModeDpadSendsMenuKeysAOkAndStartOpensAndCloses)
{
    VirtualPad pad;
    Rig rig;
    auto press = [&](int button, std::chrono::milliseconds at) {
        pad.button(button, true);
        Sent sent = rig.poll(at);
        pad.button(button, false);
        for (auto &telegram : rig.poll(at + 1ms))
            sent.push_back(telegram);
        return sent;
    };
    pad.stick(0.6, 0.0);
    EXPECT_EQ(rig.poll(0ms), Sent{"AD01;GCF:202136C:2022900"});
    // Outside the menu the D-pad and A send nothing.
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_UP, 1000ms), Sent{});
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A, 1100ms), Sent{});
    // Start stops the stick's motion first, at once.
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_START, 1200ms), (Sent{kStop, "AD01;GC7:0021940"}));
    EXPECT_TRUE(rig.menuOpen());
    const struct {
        int button;
        std::string sent;
    } keys[]{{SDL_CONTROLLER_BUTTON_DPAD_UP, "AD01;GC7:0021942"},
             {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "AD01;GC7:0021944"},
             {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "AD01;GC7:0021945"},
             {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "AD01;GC7:0021943"},
             {SDL_CONTROLLER_BUTTON_A, "AD01;GC7:002194A"}};
    auto at = 1300ms;
    for (const auto &key : keys) {
        EXPECT_EQ(press(key.button, at), Sent{key.sent}) << "button " << key.button;
        at += 100ms;
    }
    // The stick, still deflected, moves nothing while the menu is open, and
    // neither do the shoulders.
    pad.stick(-1.0, 1.0);
    EXPECT_EQ(rig.poll(2000ms), Sent{});
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 2100ms), Sent{});
    // Once the menu is closed, the stick drives again.
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_START, 2200ms),
              (Sent{"AD01;GC7:0021941", "AD01;GCF:2021369:2022FF0"}));
    EXPECT_FALSE(rig.menuOpen());
}

// A press and its release between two readings both count.
TEST_F(JoystickPad, AShortPressBetweenTwoReadingsIsNotLost)
{
    VirtualPad pad;
    Rig rig;
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    rig.poll(0ms); // SDL only takes the state of a virtual device when pumped
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_TRUE(rig.menuOpen());
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    SDL_PumpEvents();
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    EXPECT_EQ(rig.poll(100ms), Sent{"AD01;GC7:0021944"});
}

TEST_F(JoystickPad, TriggersAndRightStickZoomShouldersFocus)
{
    VirtualPad pad;
    Rig rig;
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.7);
    EXPECT_EQ(rig.poll(0ms), Sent{"AD01;GC7:2021228"});
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0);
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0);
    EXPECT_EQ(rig.poll(100ms), Sent{"AD01;GC7:202122C"});
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.05); // resting, not quite at 0
    EXPECT_EQ(rig.poll(200ms), Sent{"AD01;GC7:2021224"});
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, -0.8); // pushed away
    pad.stick(1.0, 0.0);
    EXPECT_EQ(rig.poll(300ms), (Sent{"AD01;GCF:202136C:2022F00", "AD01;GC7:2021228"}));
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 0.0);
    pad.stick(0.0, 0.0);
    EXPECT_EQ(rig.poll(400ms), (Sent{kStop, "AD01;GC7:2021224"}));

    pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    EXPECT_EQ(rig.poll(500ms), Sent{"AD01;GC7:202122A"});
    pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    EXPECT_EQ(rig.poll(510ms), (Sent{"AD01;GC7:2021224", "AD01;GC7:202122E"}));
    pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    EXPECT_EQ(rig.poll(520ms), Sent{"AD01;GC7:2021224"});
}

TEST_F(JoystickPad, BackStepsToTheNextCameraStoppingThisOne)
{
    VirtualPad pad;
    Rig rig;
    pad.stick(0.0, -1.0);
    EXPECT_EQ(rig.poll(0ms), Sent{"AD01;GCF:202136E:20220F0"});
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    EXPECT_EQ(rig.poll(500ms), (Sent{kStop, "next camera"}));
    // The stick still held drives the next camera an interval later.
    EXPECT_EQ(rig.poll(550ms), Sent{});
    EXPECT_EQ(rig.poll(600ms), Sent{"AD01;GCF:202136E:20220F0"});
    // A stop the host asks for (keyboard menu, camera switch) is at once.
    EXPECT_EQ(rig.halt(610ms), Sent{kStop});
}

TEST_F(JoystickPad, TheScreenShowsTheStickAndItsStep)
{
    Rig rig;
    rig.poll(0ms);
    EXPECT_EQ(joystickHeading(rig.controller()),
              "no controller connected: plug one in, it is picked up");
    EXPECT_EQ(joystickMotionText(rig.controller()), "");
    using Lines = std::vector<std::vector<std::string>>;
    EXPECT_EQ(joystickScreenLines(rig.controller()),
              (Lines{{"joystick: no controller connected: plug one in, it is picked up",
                      "joystick: none connected, plug one in", "no joystick connected"}}));
    VirtualPad pad;
    rig.poll(100ms);
    EXPECT_EQ(joystickHeading(rig.controller()), "Virtual Controller");
    pad.stick(-0.5, -0.05);
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0);
    rig.poll(150ms);
    EXPECT_EQ(joystickMotionText(rig.controller()),
              "pan -0.50 step 7 left   tilt -0.05 stop   zoom out");
    // Its forms for narrower screens: without the stick's position, then
    // without the words; the steps and directions stay.
    EXPECT_EQ(joystickScreenLines(rig.controller()),
              (Lines{{"joystick: Virtual Controller", "Virtual Controller"},
                     {"  pan -0.50 step 7 left   tilt -0.05 stop   zoom out",
                      "pan -0.50 step 7 left  tilt -0.05 stop  zoom out",
                      "pan step 7 left  tilt stop  zoom out", "left 7  tilt stop  zoom out"}}));
    pad.stick(0.0, 1.0);
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.0);
    pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    rig.poll(200ms);
    EXPECT_EQ(joystickMotionText(rig.controller()),
              "pan +0.00 stop   tilt +1.00 step 15 up   focus far");
}

// A joystick SDL knows as no game controller: axes 0 and 1, buttons by
// number, the hat as the D-pad.
TEST_F(JoystickPad, PlainJoystickThroughTheJoystickApi)
{
    VirtualPad stick(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    Rig rig;
    stick.stick(-0.5, 0.5);
    EXPECT_EQ(rig.poll(0ms), Sent{"AD01;GCF:2021369:2022770"});
    stick.button(7, true); // Start
    EXPECT_EQ(rig.poll(100ms), (Sent{kStop, "AD01;GC7:0021940"}));
    stick.hat(SDL_HAT_LEFT);
    EXPECT_EQ(rig.poll(200ms), Sent{"AD01;GC7:0021945"});
    stick.hat(SDL_HAT_CENTERED);
    stick.button(0, true); // A
    EXPECT_EQ(rig.poll(300ms), Sent{"AD01;GC7:002194A"});
}

// --joystick INDEX: the second controller connected.
TEST_F(JoystickPad, AnIndexPicksThatController)
{
    VirtualPad first, second;
    Rig rig({}, 1);
    first.stick(1.0, 0.0);
    EXPECT_EQ(rig.poll(0ms), Sent{});
    second.stick(0.0, 1.0);
    EXPECT_EQ(rig.poll(100ms), Sent{"AD01;GCF:202136A:20220F0"});
}

// The host catches SIGINT and SIGTERM; opening the controllers must not put
// SDL's own handlers in their place.
TEST(JoystickSource, LeavesTheSignalHandlersAlone)
{
    SDL_ClearHints();
    for (int signal : {SIGINT, SIGTERM}) {
        std::signal(signal, SIG_DFL);
        auto source = openControllerSource(std::nullopt);
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

} // namespace
} // namespace ptztools
