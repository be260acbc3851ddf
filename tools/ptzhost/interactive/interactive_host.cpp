#include "interactive_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "interactive_exit.h"
#include "interactive_keys.h"
#include "interactive_log.h"
#include "interactive_screen.h"
#include "port_error.h"

namespace ptztools {
namespace {

constexpr std::size_t kLogLines = 500;
constexpr int kPortFailed = 2;
constexpr int kTerminalLost = 128 + SIGHUP;
// Wake-ups that said the keyboard had something but gave no key: a
// terminal at its end of file gives them for ever.
constexpr int kEmptyWakeupsForLost = 50;

std::string firstModel(const DriverApi &driver)
{
    const char *const *list = driver.getModelList(nullptr);
    return list != nullptr && list[0] != nullptr ? list[0] : "(no model)";
}

std::string resultText(const std::optional<int32_t> &result)
{
    if (!result)
        return "no result";
    return "result " + std::to_string(*result) + (*result == 0 ? " (accepted)" : " (refused)");
}

// Makes the stop calls on the way out, also when an exception is leaving:
// it is destroyed before the terminal is restored.
class StopOnExit {
public:
    explicit StopOnExit(HostSession &session) : session_(session) {}
    ~StopOnExit()
    {
        try {
            stop();
        } catch (...) {
        }
    }
    StopOnExit(const StopOnExit &) = delete;
    StopOnExit &operator=(const StopOnExit &) = delete;

    // Throws PortError when the stops could not be sent.
    void stop()
    {
        if (done_)
            return;
        done_ = true;
        session_.stopEverything("stopping before the host closes");
    }

private:
    HostSession &session_;
    bool done_ = false;
};

class InteractiveLoop {
public:
    InteractiveLoop(const DriverApi &driver, const InteractiveOptions &options,
                    HostSession &session, ActivityLog &log)
        : driver_(driver), options_(options), session_(session), log_(log),
          keys_(options.keyRepeat), start_(clock_.now())
    {
    }

    // Runs until a way out; returns the exit status.
    int run(Terminal &terminal, InteractiveSignals &signals);
    const std::string &failure() const { return failure_; }

private:
    void act(const KeyAction &action);
    void draw(Terminal &terminal);
    std::chrono::milliseconds elapsed()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start_);
    }
    int pollTimeout();

    const DriverApi &driver_;
    const InteractiveOptions &options_;
    HostSession &session_;
    ActivityLog &log_;
    KeyController keys_;
    MonotonicClock clock_;
    SessionClock::TimePoint start_;
    std::string status_;
    std::string failure_;
    bool quit_ = false;
};

void InteractiveLoop::act(const KeyAction &action)
{
    if (const auto *move = std::get_if<MoveAction>(&action)) {
        session_.move(move->pan, move->tilt, move->zoom);
    } else if (const auto *focus = std::get_if<FocusAction>(&action)) {
        session_.execute(19, focus->value);
    } else if (const auto *menu = std::get_if<MenuAction>(&action)) {
        session_.event(menu->event, "press");
    } else if (const auto *preset = std::get_if<PresetAction>(&action)) {
        session_.execute(102, preset->number);
        status_ =
            "go to preset " + std::to_string(preset->number) + ": " + resultText(log_.lastResult());
    } else if (const auto *camera = std::get_if<CameraAction>(&action)) {
        session_.selectCamera(camera->address);
        status_ = "camera " + std::to_string(camera->address) + " selected";
    } else {
        quit_ = true;
    }
}

void InteractiveLoop::draw(Terminal &terminal)
{
    auto camera = session_.selectedCamera();
    terminal.draw({firstModel(driver_), camera ? std::to_string(*camera) : "none", options_.line,
                   session_.refreshInterval(), keys_, log_, status_});
}

int InteractiveLoop::pollTimeout()
{
    auto next = session_.nextRefresh();
    if (!next)
        return -1;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - clock_.now()).count();
    return wait < 0 ? 0 : static_cast<int>(wait);
}

int InteractiveLoop::run(Terminal &terminal, InteractiveSignals &signals)
{
    int emptyWakeups = 0;
    try {
        session_.selectCamera(options_.camera);
    } catch (const SessionError &e) {
        status_ = e.what();
    }
    for (;;) {
        draw(terminal);
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals.fd(), POLLIN, 0}};
        int ready = ::poll(fds, 2, pollTimeout());
        if (ready < 0 && errno != EINTR) {
            failure_ = "cannot wait for the keyboard";
            return kTerminalLost;
        }
        if (int signal = signals.take(); signal != 0)
            return 128 + signal;
        if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            return kTerminalLost;
        try {
            if ((fds[0].revents & POLLIN) != 0) {
                // Until the terminal has nothing more: ncurses may hold
                // bytes of its own that the poll does not see.
                bool anyInput = false;
                for (bool anything = true; anything;) {
                    auto key = terminal.readKey(anything);
                    anyInput = anyInput || anything;
                    if (!key)
                        continue;
                    KeyController::Outcome outcome = keys_.press(*key, elapsed());
                    status_ = outcome.message.empty() ? status_ : outcome.message;
                    for (const KeyAction &action : outcome.actions) {
                        try {
                            act(action);
                        } catch (const SessionError &e) {
                            status_ = e.what();
                        }
                    }
                    if (quit_)
                        return 0;
                }
                emptyWakeups = anyInput ? 0 : emptyWakeups + 1;
                if (emptyWakeups >= kEmptyWakeupsForLost)
                    return kTerminalLost;
            }
            session_.serviceRefresh();
        } catch (const PortError &e) {
            failure_ = e.what();
            return kPortFailed;
        }
    }
}

} // namespace

int runInteractive(const DriverApi &driver, const InteractiveOptions &options,
                   const std::vector<TelegramSink *> &sinks)
{
    InteractiveSignals signals;
    MonotonicClock clock;
    ActivityLog log(kLogLines);
    HostSession session(driver, clock, options.refresh, log);
    for (TelegramSink *sink : sinks)
        session.addSink(*sink);
    InteractiveLoop loop(driver, options, session, log);

    Terminal terminal;
    int status = 0;
    std::string failure;
    bool portFailed = false;
    std::size_t stopsFrom = 0;
    {
        StopOnExit stopper(session);
        status = loop.run(terminal, signals);
        failure = loop.failure();
        portFailed = status == kPortFailed;
        stopsFrom = log.added();
        try {
            stopper.stop();
        } catch (const PortError &e) {
            portFailed = true;
            if (failure.empty())
                failure = std::string(e.what()) + " (the cameras may not have stopped)";
            if (status == 0)
                status = kPortFailed;
        }
    }
    terminal.restore();
    if (!failure.empty())
        std::cerr << "ptzhost: error: " << failure << '\n';
    // The stop calls made on the way out, and what they sent.
    std::cout << (!portFailed ? "ptzhost: stopped before closing:\n"
                              : "ptzhost: stop calls made before closing (the port had "
                                "failed: nothing reached the line):\n");
    const auto &lines = log.lines();
    for (std::size_t i = lines.size() - std::min(lines.size(), log.added() - stopsFrom);
         i < lines.size(); ++i)
        std::cout << lines[i] << '\n';
    return status;
}

} // namespace ptztools
