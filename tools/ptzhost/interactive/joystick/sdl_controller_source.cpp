// Controllers through SDL2, opened without a window: a device SDL knows as a
// game controller is read through its game-controller mapping, any other
// joystick through the joystick API (axes 0 and 1 pan and tilt, buttons 0 to
// 7 as A, B, X, Y, the left and right shoulder, Back and Start, the first hat
// as the D-pad). A user may give SDL a mapping of their own in
// SDL_GAMECONTROLLERCONFIG.
//
// The event loop calls read() from a timer; each call pumps SDL's events
// (SDL_PollEvent), which is also how SDL learns of controllers plugged in and
// pulled out. Nothing here blocks or runs on a thread of its own.
#include "sdl_functions.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "controller_input.h"
#include "setup_error.h"

namespace ptztools {
namespace {

double stickValue(Sint16 raw) { return std::clamp(raw / 32767.0, -1.0, 1.0); }

std::optional<PadButton> padButton(Uint8 sdlButton)
{
    switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A:
        return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
        return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
        return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
        return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
        return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_START:
        return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return PadButton::DpadRight;
    default:
        return std::nullopt;
    }
}

// A plain joystick's buttons by number, in the order most of them share.
constexpr std::array<PadButton, 8> kJoystickButtons{PadButton::A,
                                                    PadButton::B,
                                                    PadButton::X,
                                                    PadButton::Y,
                                                    PadButton::LeftShoulder,
                                                    PadButton::RightShoulder,
                                                    PadButton::Back,
                                                    PadButton::Start};

struct HatDirection {
    Uint8 bit;
    PadButton button;
};
constexpr HatDirection kHat[]{{SDL_HAT_UP, PadButton::DpadUp},
                              {SDL_HAT_DOWN, PadButton::DpadDown},
                              {SDL_HAT_LEFT, PadButton::DpadLeft},
                              {SDL_HAT_RIGHT, PadButton::DpadRight}};

class SdlControllerSource final : public ControllerSource {
public:
    explicit SdlControllerSource(std::optional<int> index) : index_(index.value_or(0))
    {
        // The host catches SIGINT and SIGTERM itself; SDL would otherwise
        // put handlers of its own in their place.
        sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // No window ever has the focus here.
        sdl().SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (sdl().SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            throw SetupError(std::string("cannot read game controllers: ") + sdl().SDL_GetError());
        open();
    }
    ~SdlControllerSource() override
    {
        close();
        sdl().SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (sdl().SDL_WasInit(0) == 0)
            sdl().SDL_Quit();
    }
    SdlControllerSource(const SdlControllerSource &) = delete;
    SdlControllerSource &operator=(const SdlControllerSource &) = delete;

    ControllerReading read() override;

private:
    void open();
    void close();
    void event(const SDL_Event &e);
    void hat(Uint8 value);
    void change(PadButton button, bool down) { buttons_.push_back({button, down}); }
    PadAxes axes() const;

    int index_;
    SDL_GameController *pad_ = nullptr; // when SDL knows it as a game controller
    SDL_Joystick *stick_ = nullptr;     // the device in use, also of pad_
    SDL_JoystickID id_ = -1;
    std::string name_;
    Uint8 hat_ = SDL_HAT_CENTERED;
    std::vector<ButtonChange> buttons_;
    bool lost_ = false;
};

void SdlControllerSource::open()
{
    if (stick_ != nullptr || index_ >= sdl().SDL_NumJoysticks())
        return;
    if (sdl().SDL_IsGameController(index_) == SDL_TRUE) {
        pad_ = sdl().SDL_GameControllerOpen(index_);
        stick_ = pad_ != nullptr ? sdl().SDL_GameControllerGetJoystick(pad_) : nullptr;
    } else {
        stick_ = sdl().SDL_JoystickOpen(index_);
    }
    if (stick_ == nullptr) {
        close();
        return; // tried again when the next device comes
    }
    id_ = sdl().SDL_JoystickInstanceID(stick_);
    const char *name =
        pad_ != nullptr ? sdl().SDL_GameControllerName(pad_) : sdl().SDL_JoystickName(stick_);
    name_ = name != nullptr && *name != '\0' ? name : "controller";
    hat_ = SDL_HAT_CENTERED;
}

void SdlControllerSource::close()
{
    if (pad_ != nullptr)
        sdl().SDL_GameControllerClose(pad_);
    else if (stick_ != nullptr)
        sdl().SDL_JoystickClose(stick_);
    pad_ = nullptr;
    stick_ = nullptr;
    id_ = -1;
    name_.clear();
}

void SdlControllerSource::hat(Uint8 value)
{
    for (const HatDirection &d : kHat)
        if ((value & d.bit) != (hat_ & d.bit))
            change(d.button, (value & d.bit) != 0);
    hat_ = value;
}

void SdlControllerSource::event(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_JOYDEVICEADDED:
        open();
        break;
    case SDL_JOYDEVICEREMOVED:
        if (stick_ != nullptr && e.jdevice.which == id_) {
            close();
            lost_ = true;
            buttons_.clear(); // of a controller that is gone
            open();           // another one at the same place, if there is one
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (pad_ != nullptr && e.cbutton.which == id_)
            if (auto button = padButton(e.cbutton.button))
                change(*button, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (pad_ == nullptr && stick_ != nullptr && e.jbutton.which == id_ &&
            e.jbutton.button < kJoystickButtons.size())
            change(kJoystickButtons[e.jbutton.button], e.type == SDL_JOYBUTTONDOWN);
        break;
    case SDL_JOYHATMOTION:
        if (pad_ == nullptr && stick_ != nullptr && e.jhat.which == id_ && e.jhat.hat == 0)
            hat(e.jhat.value);
        break;
    default:
        break;
    }
}

PadAxes SdlControllerSource::axes() const
{
    PadAxes a;
    // SDL counts y positive towards the operator.
    if (pad_ != nullptr) {
        a.leftX = stickValue(sdl().SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX));
        a.leftY = -stickValue(sdl().SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY));
        a.rightY = -stickValue(sdl().SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_RIGHTY));
        a.leftTrigger = std::max(0.0, stickValue(sdl().SDL_GameControllerGetAxis(
                                          pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
        a.rightTrigger = std::max(0.0, stickValue(sdl().SDL_GameControllerGetAxis(
                                           pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
    } else if (stick_ != nullptr) {
        a.leftX = stickValue(sdl().SDL_JoystickGetAxis(stick_, 0));
        a.leftY = -stickValue(sdl().SDL_JoystickGetAxis(stick_, 1));
    }
    return a;
}

ControllerReading SdlControllerSource::read()
{
    SDL_Event e;
    while (sdl().SDL_PollEvent(&e) == 1)
        event(e);
    if (stick_ != nullptr && sdl().SDL_JoystickGetAttached(stick_) != SDL_TRUE) {
        close(); // gone without its event reaching us
        lost_ = true;
        buttons_.clear();
        open();
    }
    ControllerReading reading;
    reading.connected = stick_ != nullptr;
    reading.lost = std::exchange(lost_, false);
    reading.name = name_;
    reading.axes = axes();
    reading.buttons = std::exchange(buttons_, {});
    return reading;
}

} // namespace

std::unique_ptr<ControllerSource> openControllerSource(std::optional<int> index)
{
    return std::make_unique<SdlControllerSource>(index);
}

} // namespace ptztools
