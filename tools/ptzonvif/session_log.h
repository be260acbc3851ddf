// What the gateway reports of the host session: each call to the driver with
// the telegrams it caused, one line each.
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

private:
    Log log_;
};

} // namespace ptzonvif
