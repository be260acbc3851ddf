// ptzhost's script mode: the script read and run on the host runtime (the
// session, its refresh timer, the line, the signals) with the report, on one
// event loop, and every way out through the runtime's one exit policy.
#pragma once

#include <string>

#include "asio.h"
#include "capabilities.h"
#include "driver_library.h"
#include "host_report.h"
#include "host_runtime.h"
#include "output.h"

namespace ptztools {

struct ScriptMode {
    const DriverApi &driver;
    const Capabilities &caps;
    HostSetup setup;
    std::string script; // a path; empty or "-": standard input
};

// Runs the script to one of its ways out; returns the exit status. Throws
// SetupError when the line, the record or the script cannot be opened; the
// set-up's notes go to the report.
int runScriptMode(asio::io_context &io, const ScriptMode &mode, HostReport &report, Output &out);

} // namespace ptztools
