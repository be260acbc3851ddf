// Runs a host script line by line on a session. A bad line is reported with
// its number and skipped; nothing else stops the script.
#pragma once

#include <chrono>
#include <istream>
#include <optional>
#include <string_view>

#include "host_report.h"
#include "host_session.h"

namespace ptztools {

// Runs one line (its number counts from 1). A bad line is reported and
// counted in `failed`. A `wait` line is not run: its time comes back, for
// the caller to let pass. A failure of the line or an output (PortError,
// OutputError) is passed on.
std::optional<std::chrono::milliseconds> runScriptLine(std::string_view text, int number,
                                                       HostSession &session, HostReport &report,
                                                       int &failed);

// The whole script on the session's own clock (waits with
// HostSession::wait). Returns the number of lines that failed.
int runScript(std::istream &script, HostSession &session, HostReport &report);

} // namespace ptztools
