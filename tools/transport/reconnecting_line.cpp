#include "reconnecting_line.h"

#include "port_error.h"

namespace ptztools {

ReconnectingLine::ReconnectingLine(asio::io_context &io, std::unique_ptr<Transport> line,
                                   Reopen reopen, ReconnectPauses pauses)
    : io_(io), name_(line->name()), line_(std::move(line)), reopen_(std::move(reopen)),
      pauses_(pauses), timer_(io)
{
}

ReconnectingLine::~ReconnectingLine()
{
    if (line_)
        line_->stop();
}

void ReconnectingLine::start(Handlers handlers)
{
    handlers_ = std::move(handlers);
    startReading();
}

void ReconnectingLine::startReading()
{
    line_->start({[this](std::string_view bytes) {
                      if (handlers_.received)
                          handlers_.received(bytes);
                  },
                  [this](const std::optional<std::string> &failure) {
                      lose(failure.value_or(name_ + ": the connection ended"));
                  }});
}

void ReconnectingLine::stop()
{
    stopped_ = true;
    timer_.cancel();
    if (line_)
        line_->stop();
}

void ReconnectingLine::write(std::string_view bytes)
{
    if (!line_)
        throw PortError(*down_);
    try {
        line_->write(bytes);
    } catch (const PortError &e) {
        lose(e.what());
        throw;
    }
}

void ReconnectingLine::drain()
{
    if (line_)
        line_->drain();
}

void ReconnectingLine::discardUnsent()
{
    if (line_)
        line_->discardUnsent();
}

std::optional<std::size_t> ReconnectingLine::unsentBytes()
{
    return line_ ? line_->unsentBytes() : std::nullopt;
}

void ReconnectingLine::lose(const std::string &why)
{
    if (!line_ || stopped_)
        return;
    line_->stop();
    // This may be the line's own handler or a write in a driver's call: the
    // connection goes, and the owner hears of it, from the loop.
    asio::post(io_, [gone = std::move(line_)] {});
    down_ = why + "; reconnecting";
    pause_ = pauses_.first;
    asio::post(io_, [this, alive = guard_.token(), why, pause = pause_] {
        if (alive.expired() || stopped_)
            return;
        if (events_.lost)
            events_.lost(why, pause);
    });
    waitThenAttempt();
}

void ReconnectingLine::waitThenAttempt()
{
    timer_.expires_after(pause_);
    timer_.async_wait([this, alive = guard_.token()](boost::system::error_code ec) {
        if (ec || alive.expired() || stopped_)
            return;
        attempt();
    });
}

void ReconnectingLine::attempt()
{
    reopen_([this, alive = guard_.token()](std::unique_ptr<Transport> line,
                                           const std::optional<std::string> &failure) {
        if (alive.expired() || stopped_)
            return;
        if (!line) {
            pause_ = pauses_.after(pause_);
            if (events_.attemptFailed)
                events_.attemptFailed(failure.value_or(name_ + ": not opened"), pause_);
            waitThenAttempt();
            return;
        }
        line_ = std::move(line);
        down_.reset();
        startReading();
        if (events_.restored)
            events_.restored();
    });
}

} // namespace ptztools
