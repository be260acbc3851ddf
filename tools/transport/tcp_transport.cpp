#include "tcp_transport.h"

#include <optional>
#include <thread>

#include "native_io.h"
#include "port_error.h"
#include "run_until.h"

namespace ptztools {

asio::ip::tcp::socket connectTcp(asio::io_context &io, const std::string &host, std::uint16_t port,
                                 const std::string &what, std::chrono::milliseconds timeout)
{
    asio::ip::tcp::resolver resolver(io);
    asio::ip::tcp::socket socket(io);
    asio::steady_timer timer(io, timeout);
    std::optional<std::string> failure;
    bool done = false;
    bool timedOut = false;
    timer.async_wait([&](boost::system::error_code ec) {
        if (ec || done)
            return;
        timedOut = true;
        resolver.cancel();
        boost::system::error_code ignored;
        socket.close(ignored);
    });
    resolver.async_resolve(
        host, std::to_string(port),
        [&](boost::system::error_code ec, const asio::ip::tcp::resolver::results_type &endpoints) {
            if (ec) {
                failure = timedOut ? "no answer within " + std::to_string(timeout.count()) + " ms"
                                   : "cannot find the host: " + ec.message();
                done = true;
                timer.cancel();
                return;
            }
            asio::async_connect(
                socket, endpoints,
                [&](boost::system::error_code cec, const asio::ip::tcp::endpoint &) {
                    if (cec)
                        failure =
                            timedOut ? "no answer within " + std::to_string(timeout.count()) + " ms"
                                     : "cannot connect: " + cec.message();
                    done = true;
                    timer.cancel();
                });
        });
    runUntil(io, [&] { return done; });
    if (!done) // the loop was stopped from outside
        failure = "connecting was cut short";
    if (failure)
        throw PortError(what + ": " + *failure);
    socket.set_option(asio::ip::tcp::no_delay(true)); // each telegram goes out at once
    socket.non_blocking(true);
    return socket;
}

std::string describeConnectionEnd(const std::string &name, const boost::system::error_code &ec)
{
    return name + (ec == asio::error::eof ? ": the connection was closed by the other end"
                                          : ": the connection was lost: " + ec.message());
}

TcpTransport::TcpTransport(asio::ip::tcp::socket socket, std::string name, int lineBaud)
    : socket_(std::move(socket)), name_(std::move(name)), pace_(lineBaud),
      reader_(socket_, [this](const boost::system::error_code &ec) {
          return describeConnectionEnd(name_, ec);
      })
{
    socket_.non_blocking(true);
}

void TcpTransport::start(Handlers handlers) { reader_.start(std::move(handlers)); }

void TcpTransport::stop() { reader_.stop(); }

void TcpTransport::drain()
{
    std::this_thread::sleep_until(pace_.done() + kServerMargin);
    finishSending(socket_, kCloseTimeout);
}

void TcpTransport::write(std::string_view bytes)
{
    writeAllWithin(socket_, bytes, kWriteTimeout, name_);
    pace_.wrote(bytes.size(), std::chrono::steady_clock::now());
}

} // namespace ptztools
