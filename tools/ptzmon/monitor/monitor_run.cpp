#include "monitor_run.h"

#include <chrono>

namespace ptztools {
namespace {

constexpr std::chrono::milliseconds kTick{100};
constexpr std::chrono::milliseconds kDrain{50};

MonitorTime now() { return std::chrono::steady_clock::now(); }

} // namespace

MonitorRun::MonitorRun(asio::io_context &io, ByteStream &source, LineMonitor &monitor)
    : io_(io), source_(source), monitor_(monitor), ticker_(io), drain_(io)
{
}

void MonitorRun::start()
{
    source_.start({[this](std::string_view bytes) {
                       monitor_.received(bytes, now());
                       if (stopping_) // more is coming: drain a little longer
                           requestStop();
                   },
                   [this](const std::optional<std::string> &failure) {
                       if (failure && !failure_)
                           failure_ = failure;
                       finish();
                   }});
    tickLater();
}

void MonitorRun::tickLater()
{
    ticker_.expires_after(kTick);
    ticker_.async_wait([this](boost::system::error_code ec) {
        if (ec || ended_)
            return;
        monitor_.tick(now());
        tickLater();
    });
}

void MonitorRun::requestStop()
{
    if (ended_)
        return;
    stopping_ = true;
    drain_.expires_after(kDrain);
    drain_.async_wait([this](boost::system::error_code ec) {
        if (!ec)
            finish();
    });
}

void MonitorRun::fail(const std::string &message)
{
    if (!failure_)
        failure_ = message;
    finish();
}

void MonitorRun::finish()
{
    if (ended_)
        return;
    ended_ = true;
    source_.stop();
    ticker_.cancel();
    drain_.cancel();
    monitor_.finish(now());
    if (endedListener_)
        endedListener_();
}

} // namespace ptztools
