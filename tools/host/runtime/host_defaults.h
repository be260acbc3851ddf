// What a host takes from a driver's capabilities before its first call, in
// one place: the refresh interval (the driver's timer interval, else
// kFallbackRefresh) and the line settings (9600,8N1 unless the driver says
// otherwise).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "capabilities.h"
#include "line_settings.h"

namespace ptztools {

struct HostDefaults {
    std::chrono::milliseconds refresh = kFallbackRefresh;
    bool refreshFromDriver = false; // false: the driver names no timer interval
    // The settings the capabilities declare; none when they declare none
    // or declare settings this host cannot set (`lineProblem` says why).
    std::optional<LineSettings> line;
    std::string lineProblem;
    std::string lineType; // "RS422"; "line" when the capabilities name none
};

HostDefaults hostDefaults(const Capabilities &caps);

} // namespace ptztools
