#include "tcp_transport.h"

#include <optional>
#include <thread>

#include "native_io.h"
#include "port_error.h"
#include "run_until.h"

namespace ptztools {

namespace {

// One attempt's state, kept alive by the handlers that still refer to it.
struct TcpAttempt {
    TcpAttempt(asio::io_context &io, std::string what, std::chrono::milliseconds timeout,
               TcpConnected done)
        : resolver(io), socket(io), timer(io, timeout), what(std::move(what)), timeout(timeout),
          done(std::move(done))
    {
    }

    std::string noAnswer() const
    {
        return "no answer within " + std::to_string(timeout.count()) + " ms";
    }

    void finish(std::optional<std::string> failure)
    {
        finished = true;
        timer.cancel();
        if (!failure) {
            boost::system::error_code ec;
            socket.set_option(asio::ip::tcp::no_delay(true), ec); // each telegram goes out at once
            if (!ec)
                socket.non_blocking(true, ec);
            if (ec)
                failure = "cannot set up the connection: " + ec.message();
        }
        if (failure) {
            boost::system::error_code ignored;
            socket.close(ignored);
            failure = what + ": " + *failure;
        }
        done(std::move(socket), std::move(failure));
    }

    asio::ip::tcp::resolver resolver;
    asio::ip::tcp::socket socket;
    asio::steady_timer timer;
    std::string what;
    std::chrono::milliseconds timeout;
    TcpConnected done;
    bool finished = false;
    bool timedOut = false;
};

} // namespace

void connectTcpAsync(asio::io_context &io, const std::string &host, std::uint16_t port,
                     const std::string &what, std::chrono::milliseconds timeout, TcpConnected done)
{
    auto attempt = std::make_shared<TcpAttempt>(io, what, timeout, std::move(done));
    attempt->timer.async_wait([attempt](boost::system::error_code ec) {
        if (ec || attempt->finished)
            return;
        attempt->timedOut = true;
        attempt->resolver.cancel();
        boost::system::error_code ignored;
        attempt->socket.close(ignored);
    });
    attempt->resolver.async_resolve(
        host, std::to_string(port),
        [attempt](boost::system::error_code ec,
                  const asio::ip::tcp::resolver::results_type &endpoints) {
            if (ec)
                return attempt->finish(attempt->timedOut ? attempt->noAnswer()
                                                         : "cannot find the host: " + ec.message());
            asio::async_connect(
                attempt->socket, endpoints,
                [attempt](boost::system::error_code cec, const asio::ip::tcp::endpoint &) {
                    if (cec)
                        return attempt->finish(attempt->timedOut
                                                   ? attempt->noAnswer()
                                                   : "cannot connect: " + cec.message());
                    attempt->finish(std::nullopt);
                });
        });
}

asio::ip::tcp::socket connectTcp(asio::io_context &io, const std::string &host, std::uint16_t port,
                                 const std::string &what, std::chrono::milliseconds timeout)
{
    struct Outcome {
        bool done = false;
        std::optional<asio::ip::tcp::socket> socket;
        std::optional<std::string> failure;
    };
    auto outcome = std::make_shared<Outcome>();
    connectTcpAsync(io, host, port, what, timeout,
                    [outcome](asio::ip::tcp::socket socket, std::optional<std::string> failure) {
                        outcome->done = true;
                        outcome->failure = std::move(failure);
                        if (!outcome->failure)
                            outcome->socket.emplace(std::move(socket));
                    });
    runUntil(io, [&] { return outcome->done; });
    if (!outcome->done) // the loop was stopped from outside
        throw PortError(what + ": connecting was cut short");
    if (outcome->failure)
        throw PortError(*outcome->failure);
    return std::move(*outcome->socket);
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
