// Opens the line a tool was given with --port: a serial device, raw TCP or
// RFC 2217, with the line settings the driver's capabilities declare.
#pragma once

#include <memory>

#include "asio.h"
#include "line_settings.h"
#include "port_spec.h"
#include "transport.h"

namespace ptztools {

// Connecting and negotiating run the loop until done (call this before the
// loop runs anything else). Throws PortError with a message that names the
// port and the cause.
std::unique_ptr<Transport> openTransport(asio::io_context &io, const PortSpec &spec,
                                         const LineSettings &settings);

} // namespace ptztools
