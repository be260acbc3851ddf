// The virtual camera on a TCP port, as a serial device server's port looks
// to a host: one connection at a time is the line; when it closes, the next
// host may connect.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "asio.h"
#include "port_spec.h"
#include "stream_guard.h"
#include "tcp_transport.h"
#include "transport.h"

namespace ptztools {

class TcpListener final : public ByteStream {
public:
    // Binds and listens. Throws PortError.
    TcpListener(asio::io_context &io, const PortSpec &where);

    // tcp:127.0.0.1:40123, with the port the system chose for port 0.
    const std::string &name() const override { return name_; }
    void start(Handlers handlers) override;
    void stop() override;

    // Told when a host connects or its connection ends.
    void onConnection(std::function<void(const std::string &message, bool open)> listener)
    {
        connection_ = std::move(listener);
    }

private:
    void acceptNext();

    asio::io_context &io_;
    asio::ip::tcp::acceptor acceptor_;
    std::string name_;
    Handlers handlers_;
    std::unique_ptr<TcpTransport> current_;
    std::function<void(const std::string &, bool)> connection_;
    StreamGuard guard_;
};

// Whether the address a name gives is a loopback address.
bool isLoopback(const std::string &host);

} // namespace ptztools
