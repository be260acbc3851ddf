// ptzhost --interactive on either platform: the key controller's actions on
// the host session, the joystick beside the keys, the screen drawn after
// every piece of work the loop did, every way out through the one exit
// policy, and the stop calls it made reported once the screen is given back.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "asio.h"
#include "driver_library.h"
#include "interactive_console.h"
#include "interactive_host.h"

namespace ptztools {

// Takes over the platform's keys and screen; throws SetupError when it
// cannot.
using OpenConsole = std::function<std::unique_ptr<InteractiveConsole>(asio::io_context &)>;

// As runInteractive, with the keys and the screen that `open` gives.
int runInteractiveMode(asio::io_context &io, const DriverApi &driver, const Capabilities &caps,
                       const HostSetup &setup, const InteractiveOptions &options,
                       const OpenConsole &open);

} // namespace ptztools
