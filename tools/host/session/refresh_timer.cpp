/*
 * Keeps one timer on the session's next refresh. A change of schedule calls arm, which sets the
 * timer, or cancels it when nothing is due; its expiry calls serviceRefresh on the loop.
 */
#include "refresh_timer.h"

namespace ptztools {

RefreshTimer::RefreshTimer(asio::io_context &io, HostSession &session,
                           std::function<void(const std::exception &failure)> failed)
    : session_(session), timer_(io), failed_(std::move(failed))
{
    session_.onScheduleChanged([this] { arm(); });
    arm();
}

RefreshTimer::~RefreshTimer() { session_.onScheduleChanged(nullptr); }

void RefreshTimer::stop()
{
    stopped_ = true;
    session_.onScheduleChanged(nullptr);
    timer_.cancel();
}

void RefreshTimer::arm()
{
    if (stopped_)
        return;
    const auto next = session_.nextRefresh();
    if (!next) {
        timer_.cancel();
        return;
    }
    timer_.expires_at(*next);
    timer_.async_wait([this](boost::system::error_code ec) {
        // A cancelled or replaced wait comes back with an error; stopped_ catches one that had
        // expired and was already queued when stop ran.
        if (ec || stopped_)
            return;
        try {
            session_.serviceRefresh(); // sets the timer again when done
        } catch (const std::exception &e) {
            if (failed_)
                failed_(e);
        }
    });
}

} // namespace ptztools
