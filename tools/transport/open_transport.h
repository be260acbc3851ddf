// Opens the line a tool was given with --port: a serial device, raw TCP or
// RFC 2217, with the line settings the driver's capabilities declare.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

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

// The line once open, or what failed (a complete message; no transport).
using TransportOpened =
    std::function<void(std::unique_ptr<Transport> transport, std::optional<std::string> failure)>;

// Opens the line as openTransport does, on the loop without running it:
// `done` is called on the loop, once, unless the loop is stopped first.
// (A serial device opens at once; its outcome is still told on the loop.)
void openTransportAsync(asio::io_context &io, const PortSpec &spec, const LineSettings &settings,
                        TransportOpened done);

} // namespace ptztools
