// --baud-scan: listen at each usual line setting in turn and tell which one
// gives clean telegrams. For a real adapter on a line whose settings nobody
// remembers. The port is behind an interface so that the scan is tested
// with a fake one.
#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "line_settings.h"

namespace ptztools {

class ScanPort {
public:
    virtual ~ScanPort() = default;
    // Sets the line; throws PortError when the device cannot take it.
    virtual void setLine(const LineSettings &line) = 0;
    // Listens for `how long`, after dropping what arrived before, and gives
    // the bytes heard as the terminal marks them (marked_bytes.h).
    virtual std::string listen(std::chrono::milliseconds howLong) = 0;
};

struct ScanResult {
    LineSettings line;
    std::string error; // the device refused this setting
    std::uint64_t bytes = 0, telegrams = 0, malformedBytes = 0, framingErrors = 0;

    // Telegrams, and nearly all bytes in them with no receive error.
    bool clean() const;
};

// 2400 to 38400 baud, each with 8N1, 8E1 and 8O1.
std::vector<LineSettings> scanSettings();

// Tries each setting for `dwell`; `progress` is told of each result as it
// comes. The port is left at the best setting found (or the last tried).
std::vector<ScanResult> baudScan(ScanPort &port, std::chrono::milliseconds dwell,
                                 const std::function<void(const ScanResult &)> &progress = {});

// The clean setting with the most telegrams, if any.
std::optional<ScanResult> bestSetting(const std::vector<ScanResult> &results);

std::string scanLine(const ScanResult &result);
void writeScanText(std::ostream &out, const std::vector<ScanResult> &results);
nlohmann::json scanJson(const std::vector<ScanResult> &results);

} // namespace ptztools
