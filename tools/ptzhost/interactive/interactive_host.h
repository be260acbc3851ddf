// ptzhost --interactive: the camera driven from the keyboard on a full
// screen, each telegram shown with its meaning as it goes. The keys, the
// refresh timer, the signals and the line run on one event loop; whatever
// ends it (q, Ctrl-C, SIGTERM, SIGHUP or a lost terminal, SIGQUIT, a
// failing line or record) leaves through the one exit policy, which stops
// every camera that moved or focused, before the terminal is restored.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "asio.h"
#include "capabilities.h"
#include "driver_library.h"
#include "host_runtime.h"
#include "joystick_controller.h"

namespace ptztools {

inline constexpr int kDefaultKeyRepeatMs = 700;

// --joystick: which controller, and how its stick maps.
struct JoystickChoice {
    std::optional<int> index; // none: the first connected
    JoystickOptions options;
};

struct InteractiveOptions {
    int camera = 1;   // the address the session starts on
    std::string line; // where the telegrams go, for the screen
    std::chrono::milliseconds keyRepeat{kDefaultKeyRepeatMs};
    std::optional<JoystickChoice> joystick; // a game controller beside the keys
};

// Exit status: 0 after q, 128 + the signal's number after a signal, 129
// when the terminal went away without one, 2 when the line or an output
// failed. Throws SetupError when the line, the record or the terminal
// cannot be opened.
int runInteractive(asio::io_context &io, const DriverApi &driver, const Capabilities &caps,
                   const HostSetup &setup, const InteractiveOptions &options);

} // namespace ptztools
