// Finds out what a driver accepts by calling it on scratch instances whose
// transmit function sends nowhere, and reading back what it would have sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver_library.h"

namespace ptztools {

// Host speeds s > 0 with first <= s <= last give this step; no range when the
// step is never reached.
struct StepRange {
    int step = 0;
    std::optional<int32_t> first, last;
};

struct AxisSteps {
    std::vector<StepRange> steps; // 0 to 15
    bool negativeMirrors = false; // -s gives the same step as s at every boundary
};

// The highest host speed probed: beyond it the driver's hundredfold
// arithmetic leaves 32 bits.
inline constexpr int32_t kHighestProbedSpeed = 21474836;

enum class Axis { Pan, Tilt };
AxisSteps probeSpeedSteps(const DriverApi &driver, Axis axis);

struct CommandBehaviour {
    int32_t result = 0;                   // with value 1
    std::vector<std::string> sendsIdle;   // meanings sent on an idle camera (value 1)
    std::vector<std::string> sendsMoving; // ... on a moving camera
    // Set when the result depends on the value: the values from `first` to
    // `last` give `result`, all others `otherResult`.
    std::optional<int32_t> valueFirst, valueLast, otherResult;
    std::vector<std::string> sendsByValue; // value -1, 0, 1, when anything is sent

    bool operator==(const CommandBehaviour &) const = default;
};

struct CommandProbe {
    int32_t command = 0;
    CommandBehaviour behaviour;
};

// Commands 0 to 300, and the extremes of the 32-bit range.
std::vector<CommandProbe> probeCommands(const DriverApi &driver);

struct EventProbe {
    std::string name;
    std::vector<std::string> press;   // meanings sent by two presses in a row
    std::vector<std::string> release; // sent by the action "release"
};

// Tries the usual button names of a video host (and `extra`); returns those
// that send anything.
std::vector<EventProbe> probeEvents(const DriverApi &driver, const std::vector<std::string> &extra);

// The bus address (the address field of its telegrams, "10") that an
// instance made with these parameters sends to, found on a scratch instance
// with a menu key press; none when the driver sends nothing this host can
// read.
std::optional<std::string> probeBusAddress(const DriverApi &driver, const std::string &parameters);

} // namespace ptztools
