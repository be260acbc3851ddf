#include "open_transport.h"

#include "port_error.h"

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

void openTransportAsync(asio::io_context &io, const PortSpec &spec, const LineSettings &settings,
                        TransportOpened done)
{
    switch (spec.kind) {
    case PortSpec::Kind::Device: {
        std::unique_ptr<Transport> transport;
        std::optional<std::string> failure;
        try {
            transport = std::make_unique<SerialTransport>(io, spec.path, settings);
        } catch (const PortError &e) {
            failure = e.what();
        }
        asio::post(io, [done = std::move(done), transport = std::move(transport),
                        failure = std::move(failure)]() mutable {
            done(std::move(transport), std::move(failure));
        });
        return;
    }
    case PortSpec::Kind::Tcp:
        connectTcpAsync(io, spec.host, spec.port, spec.text(), kConnectTimeout,
                        [name = spec.text(), baud = settings.baud, done = std::move(done)](
                            asio::ip::tcp::socket socket, std::optional<std::string> failure) {
                            if (failure)
                                return done(nullptr, std::move(failure));
                            done(std::make_unique<TcpTransport>(std::move(socket), name, baud),
                                 std::nullopt);
                        });
        return;
    case PortSpec::Kind::Rfc2217:
        connectTcpAsync(io, spec.host, spec.port, spec.text(), kConnectTimeout,
                        [&io, name = spec.text(), settings, done = std::move(done)](
                            asio::ip::tcp::socket socket, std::optional<std::string> failure) {
                            if (failure)
                                return done(nullptr, std::move(failure));
                            Rfc2217Transport::negotiateAsync(
                                io, std::move(socket), name, settings, kNegotiationTimeout,
                                [done](std::unique_ptr<Rfc2217Transport> transport,
                                       std::optional<std::string> f) {
                                    done(std::move(transport), std::move(f));
                                });
                        });
        return;
    }
}

} // namespace ptztools
