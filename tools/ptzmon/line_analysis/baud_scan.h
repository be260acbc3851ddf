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

// A setting about to be tried: the `number`th of `count`, with at most
// `left` of listening to go, this one's included.
struct ScanStep {
    std::size_t number = 0, count = 0;
    LineSettings line;
    std::chrono::milliseconds left{0};
};

// What the scan found. One: a single setting reads clean, the line's.
// Ignored: several do, so the device does not set the line at all (a
// pseudo-terminal, a USB adapter that keeps its own rate) and the scan
// cannot tell; the line is then the driver's own setting. None: no setting
// reads clean.
struct ScanVerdict {
    enum class Kind { None, One, Ignored } kind = Kind::None;
    LineSettings line;           // One: the clean one; Ignored: the driver's own
    std::size_t clean = 0;       // settings that read clean
    std::uint64_t telegrams = 0; // One: the clean telegrams heard
};

// 2400 to 38400 baud, each with 8N1, 8E1 and 8O1.
std::vector<LineSettings> scanSettings();

// Tries each setting for `dwell`; `starting` is told before each, and
// `progress` of each result as it comes. The port is left at the setting
// of the verdict (`own`, the driver's, when the device ignores them), or at
// the last tried.
std::vector<ScanResult> baudScan(ScanPort &port, std::chrono::milliseconds dwell,
                                 const std::function<void(const ScanResult &)> &progress = {},
                                 const std::function<void(const ScanStep &)> &starting = {},
                                 const LineSettings &own = LineSettings{});

// The clean setting with the most telegrams, if any.
std::optional<ScanResult> bestSetting(const std::vector<ScanResult> &results);
// `own`: the driver's own line setting.
ScanVerdict scanVerdict(const std::vector<ScanResult> &results, const LineSettings &own);

std::string scanLine(const ScanResult &result);
// "setting 6 of 15: 9600,8E1, about 27 s left"
std::string scanStepLine(const ScanStep &step);
void writeScanText(std::ostream &out, const std::vector<ScanResult> &results,
                   const LineSettings &own = LineSettings{});
nlohmann::json scanJson(const std::vector<ScanResult> &results,
                        const LineSettings &own = LineSettings{});

} // namespace ptztools
