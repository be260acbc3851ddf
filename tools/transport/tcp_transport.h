// Raw TCP to a serial device server in TCP-server mode: the bytes on the
// connection are exactly those of the line.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "asio.h"
#include "line_pace.h"
#include "read_loop.h"
#include "transport.h"

namespace ptztools {

inline constexpr std::chrono::milliseconds kConnectTimeout{5000};
inline constexpr std::chrono::milliseconds kCloseTimeout{2000};
// Beyond the line time of the last bytes: for the server's own buffers.
inline constexpr std::chrono::milliseconds kServerMargin{200};

// A connection's outcome: the connected socket, or what failed (a complete
// message naming the port), with the socket closed.
using TcpConnected =
    std::function<void(asio::ip::tcp::socket socket, std::optional<std::string> failure)>;

// Resolves and connects within the timeout on the loop, without running it:
// `done` is called on the loop, once, unless the loop is stopped first.
void connectTcpAsync(asio::io_context &io, const std::string &host, std::uint16_t port,
                     const std::string &what, std::chrono::milliseconds timeout, TcpConnected done);

// Resolves and connects within the timeout, running the loop until then
// (call it before the loop runs anything else). Throws PortError naming
// `what`.
asio::ip::tcp::socket connectTcp(asio::io_context &io, const std::string &host, std::uint16_t port,
                                 const std::string &what,
                                 std::chrono::milliseconds timeout = kConnectTimeout);

// A connected TCP socket as a transport: raw TCP out, and, for a listening
// virtual camera, a connection it accepted.
class TcpTransport final : public Transport {
public:
    // `lineBaud`: the speed of the server's line, for the wait at the end.
    TcpTransport(asio::ip::tcp::socket socket, std::string name, int lineBaud = 9600);

    const std::string &name() const override { return name_; }
    void start(Handlers handlers) override;
    void stop() override;
    void write(std::string_view bytes) override;
    // Ends sending and waits briefly for the server to close: the last
    // telegrams are on its line then.
    void drain() override;

    asio::ip::tcp::socket &socket() { return socket_; }

private:
    asio::ip::tcp::socket socket_;
    std::string name_;
    LinePace pace_;
    ReadLoop<asio::ip::tcp::socket> reader_;
};

// How a TCP line's end is told: closed by the other end, or lost.
std::string describeConnectionEnd(const std::string &name, const boost::system::error_code &ec);

} // namespace ptztools
