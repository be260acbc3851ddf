// The line as the control page shows it: what the gateway put on it lately,
// measured by ptzmon's line analysis (the telegrams counted as the monitor
// counts them, the occupancy from the line's byte time), and the last
// telegrams with their meanings from the tools' decoder. A telegram sink of
// the host session, beside the line itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>

#include "host_session.h"
#include "line_analysis.h"
#include "line_settings.h"

namespace ptzonvif {

class LineHealth final : public ptztools::TelegramSink {
public:
    static constexpr std::size_t kRecent = 8; // telegrams shown

    explicit LineHealth(const ptztools::LineSettings &line);

    void send(std::string_view bytes) override;

    // Telegrams a second and the share of the line's time they took, since
    // the snapshot before, and the last telegrams, newest first:
    //   {"type":"line","settings":"9600,8N1","telegrams_per_second":1.5,
    //    "occupancy":0.03,"telegrams":120,"recent":[{"bytes":"...","meaning":"..."}]}
    nlohmann::json snapshot();

private:
    using Clock = std::chrono::steady_clock;
    ptztools::Micros micros() const;

    ptztools::LineSettings line_;
    ptztools::LineAnalysis analysis_;
    Clock::time_point start_;
    struct Mark {
        ptztools::Micros at = 0;
        std::uint64_t bytes = 0, telegrams = 0;
    } last_;
    struct Sent {
        std::string bytes, meaning;
    };
    std::deque<Sent> recent_;
};

} // namespace ptzonvif
