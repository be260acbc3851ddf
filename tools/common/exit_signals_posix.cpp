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
constexpr std::array<NamedSignal, 4> kExitSignals{{
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP"},
    {SIGQUIT, "SIGQUIT"},
}};

} // namespace

struct ExitSignals::Impl {
    Impl(asio::io_context &io, std::function<void(int)> arrivedHandler)
        : set(io), arrived(std::move(arrivedHandler))
    {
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
    struct sigaction previousPipe {};
};

ExitSignals::ExitSignals(asio::io_context &io, std::function<void(int signal)> arrived)
    : impl_(std::make_unique<Impl>(io, std::move(arrived)))
{
    for (const auto &s : kExitSignals) {
        boost::system::error_code ec;
        impl_->set.add(s.number, ec);
        if (ec)
            throw SetupError(std::string("cannot catch ") + s.name + ": " + ec.message());
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &impl_->previousPipe);
    impl_->wait();
}

void ExitSignals::stop()
{
    impl_->arrived = nullptr;
    boost::system::error_code ignored;
    impl_->set.cancel(ignored);
}

void ignoreBrokenPipes()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

std::string signalName(int signal)
{
    for (const auto &s : kExitSignals)
        if (s.number == signal)
            return s.name;
    return "signal " + std::to_string(signal);
}

ExitSignals::~ExitSignals()
{
    boost::system::error_code ignored;
    impl_->set.cancel(ignored);
    impl_->set.clear(ignored);
    ::sigaction(SIGPIPE, &impl_->previousPipe, nullptr);
}

} // namespace ptztools
