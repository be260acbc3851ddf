// ptzonvif as a Windows service: `ptzonvif service install NAME --config
// FILE` registers the gateway of one line with the service control manager,
// to start with Windows and to run `ptzonvif.exe service run NAME --config
// FILE --log LOG`; `service uninstall NAME` stops it (every camera's stop
// first) and removes it. The service writes what the gateway says to LOG.
#pragma once

#include <functional>
#include <string>

#include "gateway_hooks.h"

namespace ptzonvif {

// Where the gateway's words go by default: NAME.log beside the
// configuration file.
std::string defaultServiceLog(const std::string &name, const std::string &configFile);

// Each prints what it did, or "ptzonvif: error: ..." and why; the exit
// status (0, else 2).
int installService(const std::string &name, const std::string &configFile,
                   const std::string &logFile);
int uninstallService(const std::string &name);

// Runs `gateway` as the service NAME for the service control manager, its
// standard output and error appended to `logFile`: SERVICE_RUNNING once it
// serves, a stop or the system's shut-down made its way out, and
// SERVICE_STOPPED with its exit status. Returns that status; 2 when not
// started by the service control manager.
int runService(const std::string &name, const std::string &logFile,
               const std::function<int(const GatewayHooks &)> &gateway);

} // namespace ptzonvif
