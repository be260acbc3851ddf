// ptzhost --interactive: the camera driven from the keyboard on a full
// screen, each telegram shown with its meaning as it goes. Whatever ends it
// (q, Ctrl-C, SIGTERM, SIGHUP or a lost terminal, a failing port) stops pan,
// tilt, zoom and focus of every camera first, then restores the terminal.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "driver_library.h"
#include "host_session.h"

namespace ptztools {

inline constexpr int kDefaultKeyRepeatMs = 700;

struct InteractiveOptions {
    int camera = 1;   // the address the session starts on
    std::string line; // where the telegrams go, for the screen
    std::chrono::milliseconds refresh{1500};
    std::chrono::milliseconds keyRepeat{kDefaultKeyRepeatMs};
};

// Exit status: 0 after q, 128 + the signal's number after a signal, 129
// when the terminal went away without one, 2 when the port failed.
int runInteractive(const DriverApi &driver, const InteractiveOptions &options,
                   const std::vector<TelegramSink *> &sinks);

} // namespace ptztools
