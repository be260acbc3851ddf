// What a monitor does with a line, one stage after the decoder: the
// virtual camera's report, an analysis, a capture. Each observer is told
// every raw byte run, every decoded telegram and malformed run, regular
// ticks, and the end.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "telegram.h"

namespace ptztools {

using MonitorTime = std::chrono::steady_clock::time_point;

class LineObserver {
public:
    virtual ~LineObserver() = default;
    // Bytes as they came off the line, before decoding.
    virtual void bytes(std::string_view /*raw*/, MonitorTime /*now*/) {}
    virtual void telegram(const Telegram &telegram, MonitorTime now) = 0;
    virtual void malformed(const Malformed &malformed, MonitorTime now) = 0;
    // About every 100 ms, busy line or not.
    virtual void tick(MonitorTime /*now*/) {}
    // Something about the line itself: a host connected, went away.
    virtual void lineNote(const std::string & /*message*/, MonitorTime /*now*/) {}
    // End of input or a stop: the last call.
    virtual void finish(MonitorTime /*now*/) {}
};

} // namespace ptztools
