// When the driver is called, so that a stop is on the line at once however
// busy the line is. The driver's telegrams go out as it makes them, in its
// order; the scheduler only holds a call back until the line has passed on
// what it took before, so that no more than the telegram being sent waits
// in the host's serial driver or in a serial device server. How long that
// takes the line's own rate tells (bits per character times the baud rate),
// and where the system counts what a serial device still holds, that count. Meanwhile it keeps, per
// camera, the motion the host wants: a newer motion replaces one not made
// yet, and a camera whose wanted motion is a stop is served before any
// motion or refresh of another camera. The refresh of a moving camera
// (command 256) is made when due and the line is free, after the calls the
// host asked for unless it is already a timer interval late, and not at all
// while a call for that camera waits, which will be fresher. A host without
// a line (a dry run) makes every call at once.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "asio.h"
#include "host_session.h"
#include "line_settings.h"
#include "transport.h"

namespace ptztools {

class LineScheduler final : public TelegramSink {
public:
    enum class Kind {
        Stop,   // a camera's wanted motion is a stop: first, before everything else
        Motion, // replaces the same camera's motion or stop not made yet
        Call,   // anything else, in the order asked
    };
    using Clock = std::chrono::steady_clock;
    // A call failed with the line's or an output's failure (PortError,
    // OutputError, thrown by the session); the host leaves.
    using Failed = std::function<void(const std::exception &failure)>;

    // The line and its settings; for a host without a line, none and no
    // pacing. The scheduler takes the session's refreshes over
    // (scheduleRefreshes), and must be added to the session as a sink after
    // the line's own.
    struct Line {
        Transport *transport = nullptr;
        LineSettings settings;
    };
    LineScheduler(asio::io_context &io, HostSession &session, std::optional<Line> line,
                  Failed failed);
    ~LineScheduler() override;
    LineScheduler(const LineScheduler &) = delete;
    LineScheduler &operator=(const LineScheduler &) = delete;

    // Makes `call`, a function of session calls for `camera`, when its turn
    // comes: at once when the line is free and nothing waits. A SessionError
    // is the call's own to handle; any other exception goes to `failed`.
    void request(int camera, Kind kind, std::function<void()> call);

    // Told once, the first time the moving cameras' refreshes need more
    // than the line carries in a timer interval, with the number it carries.
    void onOverload(std::function<void(const std::string &warning)> warn)
    {
        overload_ = std::move(warn);
    }
    // Each telegram with the time it is complete on the line, as the line's
    // rate gives it.
    using OnLine = std::function<void(int camera, std::string_view bytes, Clock::time_point done)>;
    void onTelegramOnLine(OnLine told) { onLine_ = std::move(told); }

    // No more calls; those waiting are dropped (the way out).
    void stop();
    // Whether the bytes not yet on the line may be thrown away before the
    // stops: they may when they are all motions or refreshes of cameras the
    // stops will stop, and so stale; not when they may hold a stop (which
    // the stop policy would not send again) or anything else (a menu key). Which bytes those are
    // the serial device says where it can (all it still holds), the line's rate elsewhere.
    bool unsentMayGo();

    std::size_t waiting() const { return requests_.size(); }
    // When the line has passed on every byte written so far.
    Clock::time_point lineFreeAt() const { return busyUntil_; }

    // TelegramSink: the bytes the session has just written to the line.
    void send(std::string_view bytes) override { sendFrom(-1, bytes); }
    void sendFrom(int camera, std::string_view bytes) override;

private:
    struct Request {
        int camera = 0;
        Kind kind = Kind::Call;
        std::function<void()> call;
        Clock::time_point asked{}; // the first time a call of this turn was asked
    };
    struct Written {
        int camera = 0;
        std::size_t bytes = 0;
        Clock::time_point done{}; // by the line's rate
        bool motion = false;      // made for a motion or a refresh
    };

    void pump();
    void schedulePump();
    void arm(Clock::time_point when);
    bool lineFree(Clock::time_point now);
    bool paced() const { return line_.has_value(); }
    bool waitingFor(int camera) const;
    // `motion`: the call makes a motion or a refresh.
    void run(const std::function<void()> &call, bool motion);
    void checkLoad();

    asio::io_context &io_;
    HostSession &session_;
    std::optional<Line> line_;
    Failed failed_;
    asio::steady_timer timer_;
    std::optional<Clock::time_point> armedFor_;
    std::deque<Request> requests_;
    std::deque<Written> recent_; // the last telegrams written, the newest last
    Clock::time_point busyUntil_{};
    std::function<void(const std::string &)> overload_;
    OnLine onLine_;
    bool warned_ = false;
    bool pumping_ = false;
    bool makingMotion_ = false;
    bool pumpPosted_ = false;
    bool stopped_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // for what is posted to the loop
};

} // namespace ptztools
