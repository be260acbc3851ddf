#include "control/commands.h"

#include "control/motion.h"
#include "control/prepared_telegram.h"
#include "interface/driver_instance.h"

namespace pwc {
namespace {

// Presets the capabilities text declares.
constexpr int32_t firstPreset = 1;
constexpr int32_t lastPreset = 64;

// The commands below are accepted by this camera's protocol but have no
// telegram of their own; they change nothing.
void acceptCommand20(DriverInstance & /*instance*/, int32_t /*value*/) {}
void acceptOnOff(DriverInstance & /*instance*/, bool /*on*/) {}
void acceptPreset102(DriverInstance & /*instance*/, int32_t /*preset*/, bool /*flag*/) {}
void acceptPreset103(DriverInstance & /*instance*/, int32_t /*preset*/) {}
void acceptCommand104(DriverInstance & /*instance*/, int32_t /*value*/) {}

enum class ValueCheck { none, presetNumber };

struct CommandRow {
    int32_t command;
    ValueCheck check;
    void (*handler)(DriverInstance &, int32_t value);
    int32_t result;
};

// Searched in order: focus and the refresh, the two that send telegrams
// and the ones a host sends most, come first.
constexpr CommandRow commandTable[] = {
    {19, ValueCheck::none, [](DriverInstance &i, int32_t v) { sendFocus(i, v); }, commandHandled},
    // The host's refresh timer: re-sends the motion in progress. It answers
    // "unsupported" whether or not anything was sent.
    {256, ValueCheck::none, [](DriverInstance &i, int32_t) { refresh(i); }, commandUnsupported},
    {20, ValueCheck::none, acceptCommand20, commandHandled},
    {32, ValueCheck::none, [](DriverInstance &i, int32_t) { acceptOnOff(i, false); },
     commandHandled},
    {33, ValueCheck::none, [](DriverInstance &i, int32_t) { acceptOnOff(i, true); },
     commandHandled},
    {102, ValueCheck::presetNumber,
     [](DriverInstance &i, int32_t v) { acceptPreset102(i, v, false); }, commandHandled},
    {103, ValueCheck::presetNumber, acceptPreset103, commandHandled},
    {104, ValueCheck::none, acceptCommand104, commandHandled},
};

constexpr char focusCode(int32_t value)
{
    if (value > 0) {
        return 'E';
    }
    return value < 0 ? 'A' : '4';
}

} // namespace

void sendFocus(const DriverInstance &instance, int32_t value)
{
    sendShortTelegram(instance, instance.frames.lens, focusCode(value));
}

int32_t execute(DriverInstance &instance, int32_t command, int32_t value)
{
    for (const CommandRow &row : commandTable) {
        if (row.command != command) {
            continue;
        }
        if (row.check == ValueCheck::presetNumber && (value < firstPreset || value > lastPreset)) {
            return commandPresetOutOfRange;
        }
        row.handler(instance, value);
        return row.result;
    }
    return commandUnsupported;
}

} // namespace pwc
