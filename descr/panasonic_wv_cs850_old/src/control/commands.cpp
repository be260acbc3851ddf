#include "control/commands.h"

#include "control/motion.h"
#include "control/prepared_telegram.h"
#include "interface/driver_instance.h"
#include "panasonic_wv_cs850_old.h"

namespace pwc {
namespace {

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
    {KIVDLL_COMMAND_FOCUS, ValueCheck::none, [](DriverInstance &i, int32_t v) { sendFocus(i, v); },
     KIVDLL_RESULT_HANDLED},
    // The host's refresh timer: re-sends the motion in progress. It answers
    // "unsupported" whether or not anything was sent.
    {KIVDLL_COMMAND_REFRESH, ValueCheck::none, [](DriverInstance &i, int32_t) { refresh(i); },
     KIVDLL_RESULT_UNSUPPORTED},
    {KIVDLL_COMMAND_20, ValueCheck::none, acceptCommand20, KIVDLL_RESULT_HANDLED},
    {KIVDLL_COMMAND_32_OFF, ValueCheck::none,
     [](DriverInstance &i, int32_t) { acceptOnOff(i, false); }, KIVDLL_RESULT_HANDLED},
    {KIVDLL_COMMAND_33_ON, ValueCheck::none,
     [](DriverInstance &i, int32_t) { acceptOnOff(i, true); }, KIVDLL_RESULT_HANDLED},
    {KIVDLL_COMMAND_PRESET_102, ValueCheck::presetNumber,
     [](DriverInstance &i, int32_t v) { acceptPreset102(i, v, false); }, KIVDLL_RESULT_HANDLED},
    {KIVDLL_COMMAND_PRESET_103, ValueCheck::presetNumber, acceptPreset103, KIVDLL_RESULT_HANDLED},
    {KIVDLL_COMMAND_104, ValueCheck::none, acceptCommand104, KIVDLL_RESULT_HANDLED},
};

} // namespace

void sendFocus(const DriverInstance &instance, int32_t value)
{
    sendShortTelegram(instance, instance.frames.lens,
                      protocol::signCode(protocol::focusCodes, value));
}

int32_t execute(DriverInstance &instance, int32_t command, int32_t value)
{
    for (const CommandRow &row : commandTable) {
        if (row.command != command) {
            continue;
        }
        if (row.check == ValueCheck::presetNumber &&
            (value < KIVDLL_PRESET_FIRST || value > KIVDLL_PRESET_LAST)) {
            return KIVDLL_RESULT_PRESET_OUT_OF_RANGE;
        }
        row.handler(instance, value);
        return row.result;
    }
    return KIVDLL_RESULT_UNSUPPORTED;
}

} // namespace pwc
