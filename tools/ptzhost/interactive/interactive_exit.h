// The ways out of the interactive session that do not come through a key:
// SIGINT (Ctrl-C), SIGTERM, SIGHUP (the terminal went away) and SIGQUIT.
// Their handler only writes the signal's number into a pipe that the main
// loop polls beside the keyboard; the loop then stops the cameras and
// restores the terminal. Nothing else happens inside the handler.
//
// Two signals are ignored while the session runs, because they would end or
// halt the host with a camera still moving: SIGTSTP (Ctrl-Z; a host stopped
// in the background sends no stop and no refresh) and SIGPIPE (a record file
// that is a pipe whose reader went away; the write fails instead, and the
// failure ends the session the safe way).
#pragma once

#include <csignal>

#include "posix_fd.h"

namespace ptztools {

class InteractiveSignals {
public:
    // Catches the signals until destruction. Throws SetupError. One at a
    // time per process.
    InteractiveSignals();
    ~InteractiveSignals();
    InteractiveSignals(const InteractiveSignals &) = delete;
    InteractiveSignals &operator=(const InteractiveSignals &) = delete;

    // Readable once a signal has arrived.
    int fd() const { return read_.get(); }
    // The first signal that arrived and has not been taken, or 0.
    int take();

private:
    UniqueFd read_, write_;
    struct sigaction previous_[6]{};
};

} // namespace ptztools
