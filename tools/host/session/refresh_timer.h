// The session's refresh timer on the event loop: it wakes when the next
// refresh is due, whatever else the host is waiting for (the next script
// line, a key, a network request), and is set again after every call.
#pragma once

#include <functional>
#include <string>

#include "asio.h"
#include "host_session.h"

namespace ptztools {

class RefreshTimer {
public:
    // The session must run on a MonotonicClock. `failed` is called (on the
    // loop) when a refresh fails: the line or an output went wrong.
    RefreshTimer(asio::io_context &io, HostSession &session,
                 std::function<void(const std::exception &failure)> failed);
    ~RefreshTimer();
    RefreshTimer(const RefreshTimer &) = delete;
    RefreshTimer &operator=(const RefreshTimer &) = delete;

    // No more refreshes (the host is stopping).
    void stop();

private:
    void arm();

    HostSession &session_;
    asio::steady_timer timer_;
    std::function<void(const std::exception &)> failed_;
    bool stopped_ = false;
};

} // namespace ptztools
