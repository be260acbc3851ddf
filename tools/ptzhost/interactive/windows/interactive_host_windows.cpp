// ptzhost --interactive in a Windows console. The console's input events say
// when a key goes down and when it comes up, so the key controller runs with
// releases reported: holding a motion key moves, letting it go stops. The
// console's input handle is waited on by the loop, beside the refresh timer,
// the line and the console's control events (Ctrl-C, Ctrl-Break, the window
// closing: exit_signals_windows.cpp); the mode around the keys and the screen
// is the one of the terminal (interactive_mode.cpp).
#include "console_keys.h"
#include "interactive_console.h"
#include "interactive_host.h"
#include "interactive_mode.h"
#include "interactive_screen.h"
#include "setup_error.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace ptztools {
namespace {

// The console's key events on the loop: woken when the input handle is
// signalled, then every waiting record read. Ctrl-C stays a control event
// (processed input), which ExitSignals takes.
class ConsoleKeys : public KeySource {
public:
    explicit ConsoleKeys(asio::io_context &io)
        : handle_(::GetStdHandle(STD_INPUT_HANDLE)), waiter_(io)
    {
        if (!::GetConsoleMode(handle_, &previous_))
            throw SetupError("--interactive needs a console window on standard input");
        ::SetConsoleMode(handle_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT);
        ::FlushConsoleInputBuffer(handle_);
        HANDLE own = nullptr;
        if (!::DuplicateHandle(::GetCurrentProcess(), handle_, ::GetCurrentProcess(), &own, 0,
                               FALSE, DUPLICATE_SAME_ACCESS))
            throw SetupError("--interactive: cannot wait for the console's keys");
        waiter_.assign(own);
    }
    ~ConsoleKeys() { ::SetConsoleMode(handle_, previous_); }
    ConsoleKeys(const ConsoleKeys &) = delete;
    ConsoleKeys &operator=(const ConsoleKeys &) = delete;

private:
    void asyncWait(std::function<void(boost::system::error_code)> woken) override
    {
        waiter_.async_wait(std::move(woken));
    }
    void cancelWait() override
    {
        boost::system::error_code ignored;
        waiter_.cancel(ignored);
    }

    bool readAll() override
    {
        DWORD waiting = 0;
        if (!::GetNumberOfConsoleInputEvents(handle_, &waiting))
            return false;
        std::vector<INPUT_RECORD> records(std::max<DWORD>(waiting, 1));
        DWORD read = 0;
        if (waiting > 0 && !::ReadConsoleInputW(handle_, records.data(), waiting, &read))
            return false;
        for (DWORD i = 0; i < read && listening(); ++i) {
            // A window resized (WINDOW_BUFFER_SIZE_EVENT) needs nothing more:
            // the loop draws after every wake-up, at the window's new size.
            if (records[i].EventType != KEY_EVENT)
                continue;
            const KEY_EVENT_RECORD &k = records[i].Event.KeyEvent;
            if (auto key = consoleKey(k.wVirtualKeyCode, k.uChar.UnicodeChar))
                deliver(*key, k.bKeyDown != FALSE);
        }
        return true;
    }

    HANDLE handle_;
    DWORD previous_ = 0;
    asio::windows::object_handle waiter_;
};

// The console's keys, then its screen (interactive_screen_windows.cpp).
class WindowsConsole : public InteractiveConsole {
public:
    // Throws SetupError without a console, or for one that cannot draw the
    // screen.
    explicit WindowsConsole(asio::io_context &io) : keys_(io), terminal_(std::in_place) {}

    KeySource &keys() override { return keys_; }
    bool reportsReleases() const override { return true; }
    WayOut keysLost() const override
    {
        WayOut lost = WayOut::bySignal(1); // as SIGHUP: the console went away
        lost.message = "the console went away";
        return lost;
    }
    void draw(const ScreenView &view) override { terminal_->draw(view); }
    void restoreScreen() override { terminal_.reset(); }

private:
    ConsoleKeys keys_;
    std::optional<Terminal> terminal_;
};

} // namespace

int runInteractive(asio::io_context &io, const DriverApi &driver, const Capabilities &caps,
                   const HostSetup &setup, const InteractiveOptions &options)
{
    return runInteractiveMode(io, driver, caps, setup, options, [](asio::io_context &loop) {
        return std::make_unique<WindowsConsole>(loop);
    });
}

} // namespace ptztools
