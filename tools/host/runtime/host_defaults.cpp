/*
 * Reduces a driver's capabilities to ready values; a PortError from parsing the line settings
 * becomes text in lineProblem with line left empty, so that only a caller that needs the line has
 * to treat it as fatal.
 */
#include "host_defaults.h"

#include "port_error.h"

namespace ptztools {

HostDefaults hostDefaults(const Capabilities &caps)
{
    HostDefaults defaults;
    if (const auto interval = timerInterval(caps)) {
        defaults.refresh = *interval;
        defaults.refreshFromDriver = true;
    }
    defaults.lineType = caps.wellFormed() && !caps.lineType.empty() ? caps.lineType : "line";
    if (!caps.wellFormed() || caps.lineSettings.empty())
        defaults.lineProblem = "the capabilities give no line settings";
    else {
        try {
            defaults.line = parseLineSettings(caps.lineSettings);
        } catch (const PortError &e) {
            defaults.lineProblem = e.what();
        }
    }
    return defaults;
}

} // namespace ptztools
