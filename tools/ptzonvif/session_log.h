// What the gateway reports of the host session: each call to the driver with
// the telegrams it caused, one line each, and the result of the last call for
// those who need it (the preset commands).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host_session.h"

namespace ptzonvif {

class SessionLog final : public ptztools::SessionObserver {
public:
    using Log = std::function<void(const std::string &)>;
    explicit SessionLog(Log log) : log_(std::move(log)) {}

    void callDone(const ptztools::CallRecord &record) override;
    std::optional<int32_t> lastResult() const { return lastResult_; }

private:
    Log log_;
    std::optional<int32_t> lastResult_;
};

} // namespace ptzonvif
