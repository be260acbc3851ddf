// ptzhost's script mode: the session, its refresh timer, the script, the
// line, the signals and the report on one event loop, and every way out
// through the one exit policy.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "asio.h"
#include "capabilities.h"
#include "driver_library.h"
#include "host_report.h"
#include "host_session.h"
#include "output.h"
#include "telegram_sinks.h"

namespace ptztools {

struct ScriptMode {
    const DriverApi &driver;
    std::chrono::milliseconds refresh = kFallbackRefresh;
    std::string script;                // a path; empty or "-": standard input
    PortSink *line = nullptr;          // the line, when there is one
    std::vector<TelegramSink *> sinks; // all of them, the line included
};

// Runs the script to one of its ways out; returns the exit status. Throws
// SetupError when the script cannot be opened.
int runScriptMode(asio::io_context &io, const ScriptMode &mode, HostReport &report, Output &out);

} // namespace ptztools
