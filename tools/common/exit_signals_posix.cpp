#include <signal.h>

#include <array>

#include "exit_signals.h"
#include "setup_error.h"

namespace ptztools {
namespace {

struct NamedSignal {
    int number;
    const char *name;
};
// Every signal whose default action ends the process (on Linux) and that
// comes from outside it: someone (a user, a service manager, a resource limit, a
// timer of another program) wants the program gone. The faults a program
// raises itself (SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS, SIGTRAP, SIGSYS)
// are not among them: nothing can be trusted to run after those.
// The real-time signals (SIGRTMIN..SIGRTMAX) come on top of these.
constexpr std::array<NamedSignal, 13> kExitSignals{{
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP"},
    {SIGQUIT, "SIGQUIT"},
    {SIGUSR1, "SIGUSR1"},
    {SIGUSR2, "SIGUSR2"},
    {SIGALRM, "SIGALRM"},
    {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"},
    {SIGXCPU, "SIGXCPU"},
    {SIGIO, "SIGIO"},
    {SIGPWR, "SIGPWR"},
    {SIGSTKFLT, "SIGSTKFLT"},
}};

// Signals whose default would end the program on a write: a pipe whose
// reader went away, a file past the size limit (ulimit -f). Ignored, the
// write fails with its reason (EPIPE, EFBIG) and the program says so.
constexpr std::array<int, 2> kWriteSignals{SIGPIPE, SIGXFSZ};

void ignore(int signal, struct sigaction *previous)
{
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    ::sigaction(signal, &ignored, previous);
}

// Boost.Asio installs its handler without SA_RESTART, so a signal would cut
// short a write that blocks (a terminal, a pipe), and the write would fail
// with "Interrupted system call" although nothing is wrong with the output.
// With SA_RESTART the write goes on; the signal is handled on the loop.
void restartInterruptedCalls(int signal)
{
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_DFL ||
        now.sa_handler == SIG_IGN)
        return;
    now.sa_flags |= SA_RESTART;
    ::sigaction(signal, &now, nullptr);
}

} // namespace

struct ExitSignals::Impl {
    Impl(asio::io_context &io, std::function<void(int)> arrivedHandler)
        : set(io), arrived(std::move(arrivedHandler))
    {
    }

    void add(int signal, const char *name, bool required)
    {
        boost::system::error_code ec;
        set.add(signal, ec);
        if (ec && required)
            throw SetupError(std::string("cannot catch ") + name + ": " + ec.message());
        if (!ec)
            restartInterruptedCalls(signal);
    }

    void wait()
    {
        set.async_wait([this](boost::system::error_code ec, int signal) {
            if (ec || !arrived)
                return;
            wait();
            arrived(signal);
        });
    }

    asio::signal_set set;
    std::function<void(int)> arrived;
    std::array<struct sigaction, kWriteSignals.size()> previousWrite{};
};

ExitSignals::ExitSignals(asio::io_context &io, std::function<void(int signal)> arrived)
    : impl_(std::make_unique<Impl>(io, std::move(arrived)))
{
    for (const auto &s : kExitSignals)
        impl_->add(s.number, s.name, true);
    // A debugger or valgrind may keep a real-time signal for itself; the
    // others are caught all the same.
    for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt)
        impl_->add(rt, "a real-time signal", false);
    for (std::size_t i = 0; i < kWriteSignals.size(); ++i)
        ignore(kWriteSignals[i], &impl_->previousWrite[i]);
    impl_->wait();
}

void ExitSignals::stop()
{
    impl_->arrived = nullptr;
    boost::system::error_code ignored;
    impl_->set.cancel(ignored);
}

void ignoreWriteSignals()
{
    for (int signal : kWriteSignals)
        ignore(signal, nullptr);
}

std::string signalName(int signal)
{
    for (const auto &s : kExitSignals)
        if (s.number == signal)
            return s.name;
    if (signal >= SIGRTMIN && signal <= SIGRTMAX)
        return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
    return "signal " + std::to_string(signal);
}

ExitSignals::~ExitSignals()
{
    boost::system::error_code ignored;
    impl_->set.cancel(ignored);
    impl_->set.clear(ignored);
    for (std::size_t i = 0; i < kWriteSignals.size(); ++i)
        ::sigaction(kWriteSignals[i], &impl_->previousWrite[i], nullptr);
}

} // namespace ptztools
