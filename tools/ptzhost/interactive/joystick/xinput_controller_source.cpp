// Controllers on Windows through XInput, a system API (xinput9_1_0.dll is
// on every Windows since Vista): Xbox controllers and those that act as one.
// Debian has no SDL2 built for MinGW, so the SDL source is Linux only.
//
// The event loop calls read() from a timer; XInput is polled, it has no
// events. A slot with nothing connected is slow to answer, so while no
// controller is in use the slots are looked at once a second.
#include <windows.h>
#include <xinput.h>

#include <chrono>
#include <string>

#include "controller_input.h"
#include "setup_error.h"
#include "xinput_pad.h"

namespace ptztools {
namespace {

constexpr auto kSearchEvery = std::chrono::seconds(1);

std::optional<XInputPadState> stateOf(int slot)
{
    XINPUT_STATE state{};
    if (XInputGetState(static_cast<DWORD>(slot), &state) != ERROR_SUCCESS)
        return std::nullopt;
    const XINPUT_GAMEPAD &g = state.Gamepad;
    return XInputPadState{g.wButtons, g.bLeftTrigger, g.bRightTrigger, g.sThumbLX,
                          g.sThumbLY, g.sThumbRX,     g.sThumbRY};
}

class XInputControllerSource final : public ControllerSource {
public:
    explicit XInputControllerSource(std::optional<int> index) : wanted_(index)
    {
        if (index && (*index < 0 || *index >= static_cast<int>(XUSER_MAX_COUNT)))
            throw SetupError("XInput numbers its controllers 0 to " +
                             std::to_string(XUSER_MAX_COUNT - 1));
    }

    ControllerReading read() override
    {
        ControllerReading reading;
        if (pad_) {
            reading = pad_->take(stateOf(pad_->slot()));
            if (reading.connected)
                return reading;
            pad_.reset();
            nextSearch_ = {}; // another one may be there already
        }
        auto now = std::chrono::steady_clock::now();
        if (now < nextSearch_)
            return reading;
        nextSearch_ = now + kSearchEvery;
        for (int slot = wanted_.value_or(0); slot < (wanted_ ? *wanted_ + 1 : XUSER_MAX_COUNT);
             ++slot) {
            if (auto state = stateOf(slot)) {
                pad_.emplace(slot);
                ControllerReading found = pad_->take(state);
                found.lost = reading.lost;
                return found;
            }
        }
        return reading;
    }

private:
    std::optional<int> wanted_;
    std::optional<XInputPad> pad_;
    std::chrono::steady_clock::time_point nextSearch_{};
};

} // namespace

std::unique_ptr<ControllerSource> openControllerSource(std::optional<int> index)
{
    return std::make_unique<XInputControllerSource>(index);
}

} // namespace ptztools
