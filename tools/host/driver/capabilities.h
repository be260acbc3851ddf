// The capabilities text a driver hands out, read with an XML parser (rapidxml,
// header-only, so that the Linux and the Windows builds read it alike).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ptztools {

struct Capabilities {
    std::string text;        // as the driver gave it
    std::string problem;     // empty when the text is well-formed XML
    std::string presetRange; // "1-64"
    std::optional<int> presetFirst, presetLast;
    std::string ptz;   // the supports element's ptz attribute
    std::string focus; // its focus attribute
    struct Parameter {
        std::string name;
        std::string defaultValue;
    };
    std::vector<Parameter> parameters;
    std::string lineType;     // "RS422"
    std::string lineSettings; // "9600,8N1"
    std::optional<int> timerIntervalMs;

    bool wellFormed() const { return problem.empty(); }
};

// Never throws: a null, empty or broken text yields a `problem`.
Capabilities readCapabilities(const char *text);

// The refresh interval of a driver whose capabilities name none.
inline constexpr std::chrono::milliseconds kFallbackRefresh{1500};

// The driver's timer interval, when its capabilities name a positive one.
inline std::optional<std::chrono::milliseconds> timerInterval(const Capabilities &caps)
{
    if (caps.wellFormed() && caps.timerIntervalMs && *caps.timerIntervalMs > 0)
        return std::chrono::milliseconds(*caps.timerIntervalMs);
    return std::nullopt;
}

} // namespace ptztools
