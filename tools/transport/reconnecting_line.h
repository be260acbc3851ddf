// A line behind a serial device server (raw TCP, RFC 2217) that comes back
// by itself: when the connection is lost, it is opened again after a pause
// that doubles from 1 s up to 30 s, for as long as it takes. While it is
// down, every write fails at once with a PortError that says so. The owner
// hears of the loss, of each failed attempt and of the return through
// `Events`, always from the loop (never from inside a write), so that it may
// drive the host session from there.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "asio.h"
#include "open_transport.h"
#include "stream_guard.h"
#include "transport.h"

namespace ptztools {

struct ReconnectPauses {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds longest{30000};

    // The pause after an attempt that failed, which came after `pause`.
    constexpr std::chrono::milliseconds after(std::chrono::milliseconds pause) const
    {
        return std::min(pause * 2, longest);
    }
};

class ReconnectingLine final : public Transport {
public:
    // Opens the line again, as openTransportAsync does.
    using Reopen = std::function<void(TransportOpened done)>;
    struct Events {
        // The line is lost (why); the first attempt comes after `pause`.
        std::function<void(const std::string &why, std::chrono::milliseconds pause)> lost;
        // An attempt failed (why); the next comes after `pause`.
        std::function<void(const std::string &why, std::chrono::milliseconds pause)> attemptFailed;
        // The line is open again: writes reach it.
        std::function<void()> restored;
    };

    // `line`: the line as first opened.
    ReconnectingLine(asio::io_context &io, std::unique_ptr<Transport> line, Reopen reopen,
                     ReconnectPauses pauses = {});
    ~ReconnectingLine() override;
    ReconnectingLine(const ReconnectingLine &) = delete;
    ReconnectingLine &operator=(const ReconnectingLine &) = delete;

    // Before start.
    void setEvents(Events events) { events_ = std::move(events); }

    const std::string &name() const override { return name_; }
    // Bytes come to `handlers.received` from each connection in turn.
    // `handlers.ended` is never called: a lost line is told by Events::lost
    // and comes back.
    void start(Handlers handlers) override;
    // No more attempts and no more events.
    void stop() override;
    void write(std::string_view bytes) override;
    void drain() override;
    void discardUnsent() override;
    std::optional<std::size_t> unsentBytes() override;

    // Why the line is down; nothing while it is up.
    const std::optional<std::string> &down() const { return down_; }

private:
    void startReading();
    void lose(const std::string &why);
    void waitThenAttempt();
    void attempt();

    asio::io_context &io_;
    std::string name_;
    std::unique_ptr<Transport> line_;
    Reopen reopen_;
    ReconnectPauses pauses_;
    Events events_;
    Handlers handlers_;
    asio::steady_timer timer_;
    std::chrono::milliseconds pause_{0};
    std::optional<std::string> down_;
    bool stopped_ = false;
    StreamGuard guard_;
};

} // namespace ptztools
