// The one signal mechanism on Windows: the console's control events. Ctrl-C
// and Ctrl-Break arrive as SIGINT and SIGBREAK; closing the console window,
// logging off and shutting down as 1, the number of SIGHUP, the terminal
// going away on POSIX (so the exit status is 129 there as here). Windows
// calls the handler on a thread of its own; it only posts the event to the
// loop. After a close event Windows ends the process as soon as the handler
// returns (at the latest after a few seconds), so the handler waits there
// until the stops are out: until the ExitSignals object goes, which the
// tools keep until their stop policy has run.
#include <csignal>
#include <memory>
#include <mutex>

#include "exit_signals.h"
#include "setup_error.h"

#include <windows.h>

namespace ptztools {
namespace {

constexpr int kConsoleClosed = 1;
constexpr DWORD kCloseWaitMs = 4500; // Windows allows 5 s after a close event

struct State {
    std::mutex lock;
    asio::io_context *io = nullptr;
    std::function<void(int)> arrived;
    HANDLE finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~State() { ::CloseHandle(finished); }
};

// The console handler takes no context: it finds the catching object here.
// Set by ExitSignals alone, read by the handler under its own lock.
struct Registration {
    std::mutex lock;
    std::weak_ptr<State> current;
};

Registration &registration()
{
    static Registration r;
    return r;
}

BOOL WINAPI onConsoleControl(DWORD event)
{
    int signal = 0;
    switch (event) {
    case CTRL_C_EVENT:
        signal = SIGINT;
        break;
    case CTRL_BREAK_EVENT:
        signal = SIGBREAK;
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        signal = kConsoleClosed;
        break;
    default:
        return FALSE;
    }
    std::shared_ptr<State> state;
    {
        std::lock_guard<std::mutex> hold(registration().lock);
        state = registration().current.lock();
    }
    if (!state)
        return FALSE;
    {
        std::lock_guard<std::mutex> hold(state->lock);
        if (state->io != nullptr && state->arrived)
            asio::post(*state->io, [state, signal] {
                std::function<void(int)> arrived;
                {
                    std::lock_guard<std::mutex> hold(state->lock);
                    arrived = state->arrived;
                }
                if (arrived)
                    arrived(signal);
            });
    }
    if (signal == kConsoleClosed)
        ::WaitForSingleObject(state->finished, kCloseWaitMs);
    return TRUE;
}

} // namespace

struct ExitSignals::Impl {
    std::shared_ptr<State> state = std::make_shared<State>();
};

ExitSignals::ExitSignals(asio::io_context &io, std::function<void(int signal)> arrived)
    : impl_(std::make_unique<Impl>())
{
    impl_->state->io = &io;
    impl_->state->arrived = std::move(arrived);
    {
        std::lock_guard<std::mutex> hold(registration().lock);
        registration().current = impl_->state;
    }
    if (!::SetConsoleCtrlHandler(onConsoleControl, TRUE))
        throw SetupError("cannot catch the console's Ctrl-C: error " +
                         std::to_string(::GetLastError()));
}

void ExitSignals::stop()
{
    std::lock_guard<std::mutex> hold(impl_->state->lock);
    impl_->state->arrived = nullptr;
}

void ignoreWriteSignals() {}

std::string signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "Ctrl-C";
    case SIGBREAK:
        return "Ctrl-Break";
    case kConsoleClosed:
        return "the console closing";
    default:
        return "signal " + std::to_string(signal);
    }
}

ExitSignals::~ExitSignals()
{
    {
        std::lock_guard<std::mutex> hold(impl_->state->lock);
        impl_->state->arrived = nullptr;
        impl_->state->io = nullptr;
    }
    // A close event's handler may return now: the stops are out.
    ::SetEvent(impl_->state->finished);
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
    std::lock_guard<std::mutex> hold(registration().lock);
    registration().current.reset();
}

} // namespace ptztools
