// An XInput controller (Windows) as a ControllerReading: the state that
// XInputGetState gives each poll, in XInput's own layout, turned into the
// sticks, triggers and button changes the interactive mode reads. Kept apart
// from the Windows call so that it is tested on every platform.
#pragma once

#include <cstdint>
#include <optional>

#include "controller_input.h"

namespace ptztools {

// XINPUT_GAMEPAD: button bits, triggers 0 to 255, thumbs -32768 to 32767
// with y positive pushed away from the operator.
struct XInputPadState {
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0, rightTrigger = 0;
    std::int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};

// XInput's button bits (XINPUT_GAMEPAD_DPAD_UP and the rest).
struct XInputButtonBit {
    std::uint16_t bit;
    PadButton button;
};
inline constexpr XInputButtonBit kXInputButtons[]{
    {0x0001, PadButton::DpadUp},
    {0x0002, PadButton::DpadDown},
    {0x0004, PadButton::DpadLeft},
    {0x0008, PadButton::DpadRight},
    {0x0010, PadButton::Start},
    {0x0020, PadButton::Back},
    {0x0100, PadButton::LeftShoulder},
    {0x0200, PadButton::RightShoulder},
    {0x1000, PadButton::A},
    {0x2000, PadButton::B},
    {0x4000, PadButton::X},
    {0x8000, PadButton::Y},
};

// One XInput slot (user index 0 to 3), polled. XInput gives states, not
// events, so a button pressed and let go between two polls goes unseen; the
// host polls often enough (every few tens of milliseconds) that a finger
// does not.
class XInputPad {
public:
    explicit XInputPad(int slot) : slot_(slot) {}
    // The slot's state at this poll; none when XInput says nothing is
    // connected there.
    ControllerReading take(const std::optional<XInputPadState> &state);
    bool connected() const { return connected_; }
    int slot() const { return slot_; }

private:
    int slot_;
    bool connected_ = false;
    std::uint16_t buttons_ = 0;
};

} // namespace ptztools
