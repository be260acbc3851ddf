// The one signal mechanism of the tools. Every signal that would end a
// program from outside (POSIX: SIGINT from Ctrl-C, SIGTERM, SIGHUP when the
// terminal closes, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
// SIGXCPU at a CPU time limit, the real-time signals and the rest) is taken
// on the event loop, never inside a signal handler, and handed to the tool's
// stop policy; a write that blocks when one comes goes on rather than fail.
// SIGPIPE and SIGXFSZ are ignored, so that an output whose reader went away,
// or a file past its size limit, fails its write with the reason instead of
// ending the process with a camera still moving. POSIX:
// exit_signals_posix.cpp.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "asio.h"

namespace ptztools {

class ExitSignals {
public:
    // Catches the signals from now on; `arrived` is called on the loop with
    // the signal's number, once for each signal that comes. Throws
    // SetupError.
    ExitSignals(asio::io_context &io, std::function<void(int signal)> arrived);
    ~ExitSignals();
    ExitSignals(const ExitSignals &) = delete;
    ExitSignals &operator=(const ExitSignals &) = delete;

    // No more signals are handed on, and the loop no longer waits for one;
    // they stay caught (and ignored) until this object goes, so that none
    // ends the process half-way through a stop.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// From the program's first line on, a write to a pipe whose reader has gone
// (a pager that quit) or past the file size limit fails with its reason
// instead of ending the program before it could say so; ExitSignals keeps it
// so. Nothing to do on Windows.
void ignoreWriteSignals();

// "SIGTERM", "SIGRTMIN+2" for the signals above, "signal N" for others.
std::string signalName(int signal);

} // namespace ptztools
