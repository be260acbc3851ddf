#include "open_transport.h"

#include "rfc2217_transport.h"
#include "serial_transport.h"
#include "tcp_transport.h"

namespace ptztools {

std::unique_ptr<Transport> openTransport(asio::io_context &io, const PortSpec &spec,
                                         const LineSettings &settings)
{
    switch (spec.kind) {
    case PortSpec::Kind::Device:
        return std::make_unique<SerialTransport>(io, spec.path, settings);
    case PortSpec::Kind::Tcp:
        // The server's port keeps the settings it was configured with.
        return std::make_unique<TcpTransport>(connectTcp(io, spec.host, spec.port, spec.text()),
                                              spec.text(), settings.baud);
    case PortSpec::Kind::Rfc2217:
        return std::make_unique<Rfc2217Transport>(
            io, connectTcp(io, spec.host, spec.port, spec.text()), spec.text(), settings);
    }
    return nullptr;
}

} // namespace ptztools
