// The interactive mode in a terminal: its keys through ncurses, woken by
// standard input on the loop, and its screen (interactive_screen.cpp).
#include "interactive_host.h"

#include <signal.h>
#include <unistd.h>

#include <optional>

#include "interactive_console.h"
#include "interactive_exit.h"
#include "interactive_mode.h"
#include "interactive_screen.h"

namespace ptztools {
namespace {

// Wake-ups that said the keyboard had something but gave no key: a
// terminal at its end of file gives them for ever.
constexpr int kEmptyWakeupsForLost = 50;

// The terminal's keys on the loop: woken when standard input has
// something, then read through the screen until it has nothing left
// (ncurses may hold bytes of its own that the wake-up does not see). A
// terminal reports no releases: every key is a key going down.
class TerminalKeys : public KeySource {
public:
    TerminalKeys(asio::io_context &io, Terminal &terminal)
        : input_(io, ::dup(STDIN_FILENO)), terminal_(terminal)
    {
    }

private:
    void asyncWait(std::function<void(boost::system::error_code)> woken) override
    {
        input_.async_wait(asio::posix::stream_descriptor::wait_read, std::move(woken));
    }
    void cancelWait() override
    {
        boost::system::error_code ignored;
        input_.cancel(ignored);
    }

    // False once the terminal is taken to be gone.
    bool readAll() override
    {
        bool anyInput = false;
        for (bool anything = true; anything && listening();) {
            auto key = terminal_.readKey(anything);
            anyInput = anyInput || anything;
            if (key)
                deliver(*key, true);
        }
        emptyWakeups_ = anyInput ? 0 : emptyWakeups_ + 1;
        return emptyWakeups_ < kEmptyWakeupsForLost;
    }

    asio::posix::stream_descriptor input_;
    Terminal &terminal_;
    int emptyWakeups_ = 0;
};

// The terminal taken over (ncurses), Ctrl-Z ignored while it is, and its
// keys.
class TerminalConsole : public InteractiveConsole {
public:
    explicit TerminalConsole(asio::io_context &io)
        : terminal_(std::in_place), keys_(io, *terminal_), resizes_(io, SIGWINCH)
    {
        awaitResize();
    }

    KeySource &keys() override { return keys_; }
    bool reportsReleases() const override { return false; }
    WayOut keysLost() const override
    {
        WayOut lost = WayOut::bySignal(SIGHUP);
        lost.message = "the terminal went away";
        return lost;
    }
    void draw(const ScreenView &view) override { terminal_->draw(view); }
    void restoreScreen() override { terminal_.reset(); }

private:
    // A change of the window's size (SIGWINCH, taken on the loop, which
    // also wakes it): the screen takes the new size, and the loop draws it
    // as after every piece of work.
    void awaitResize()
    {
        resizes_.async_wait([this](const boost::system::error_code &error, int) {
            if (error || !terminal_)
                return;
            terminal_->resized();
            awaitResize();
        });
    }

    // Throws SetupError for a terminal ncurses cannot drive.
    std::optional<Terminal> terminal_;
    SuspendIgnored suspendIgnored_;
    TerminalKeys keys_;
    asio::signal_set resizes_;
};

} // namespace

int runInteractive(asio::io_context &io, const DriverApi &driver, const Capabilities &caps,
                   const HostSetup &setup, const InteractiveOptions &options)
{
    return runInteractiveMode(io, driver, caps, setup, options, [](asio::io_context &loop) {
        return std::make_unique<TerminalConsole>(loop);
    });
}

} // namespace ptztools
