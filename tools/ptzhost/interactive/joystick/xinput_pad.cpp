#include "xinput_pad.h"

#include <algorithm>
#include <string>

namespace ptztools {
namespace {

double thumb(std::int16_t raw) { return std::clamp(raw / 32767.0, -1.0, 1.0); }
double trigger(std::uint8_t raw) { return raw / 255.0; }

} // namespace

ControllerReading XInputPad::take(const std::optional<XInputPadState> &state)
{
    ControllerReading reading;
    const bool wasConnected = connected_;
    reading.lost = wasConnected && !state;
    connected_ = state.has_value();
    if (!state)
        return reading;
    reading.connected = true;
    reading.name = "XInput controller " + std::to_string(slot_ + 1);
    reading.axes = {thumb(state->thumbLX), thumb(state->thumbLY), thumb(state->thumbRY),
                    trigger(state->leftTrigger), trigger(state->rightTrigger)};
    // A button already held when the controller comes is no press.
    const std::uint16_t before = wasConnected ? buttons_ : state->buttons;
    for (const XInputButtonBit &b : kXInputButtons)
        if ((state->buttons & b.bit) != (before & b.bit))
            reading.buttons.push_back({b.button, (state->buttons & b.bit) != 0});
    buttons_ = state->buttons;
    return reading;
}

} // namespace ptztools
