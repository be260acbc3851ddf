#include "rfc2217_transport.h"

#include <optional>
#include <thread>
#include <utility>

#include "native_io.h"
#include "port_error.h"
#include "run_until.h"
#include "tcp_transport.h"

namespace ptztools {
namespace {

char parityLetter(unsigned char parity)
{
    switch (parity) {
    case telnet::kParityNone:
        return 'N';
    case telnet::kParityOdd:
        return 'O';
    case telnet::kParityEven:
        return 'E';
    default:
        return '?'; // mark or space
    }
}

} // namespace

Rfc2217Transport::Rfc2217Transport(asio::io_context &io, asio::ip::tcp::socket socket,
                                   std::string name, const LineSettings &settings, Deferred)
    : io_(io), socket_(std::move(socket)), name_(std::move(name)), client_(settings),
      pace_(settings.baud),
      reader_(
          socket_,
          [this](const boost::system::error_code &ec) { return describeConnectionEnd(name_, ec); },
          [this](std::string_view received) { return takeLineData(received); }),
      wanted_(settings), negotiationTimer_(io)
{
    socket_.non_blocking(true);
}

Rfc2217Transport::Rfc2217Transport(asio::io_context &io, asio::ip::tcp::socket socket,
                                   std::string name, const LineSettings &settings,
                                   std::chrono::milliseconds timeout)
    : Rfc2217Transport(io, std::move(socket), std::move(name), settings, Deferred{})
{
    bool finished = false;
    std::optional<std::string> failure;
    startNegotiation(
        timeout,
        [&](std::optional<std::string> f) {
            finished = true;
            failure = std::move(f);
        },
        nullptr);
    runUntil(io_, [&] { return finished; });
    if (!finished) { // the loop stopped from outside: leave no handler behind
        boost::system::error_code ignored;
        socket_.cancel(ignored);
        negotiationTimer_.cancel();
        runUntil(io_, [&] { return finished; });
    }
    if (!finished)
        throw PortError(name_ + ": setting up the line was cut short");
    if (failure)
        throw PortError(*failure);
}

void Rfc2217Transport::negotiateAsync(asio::io_context &io, asio::ip::tcp::socket socket,
                                      std::string name, const LineSettings &settings,
                                      std::chrono::milliseconds timeout, Negotiated done)
{
    auto holder = std::make_shared<std::unique_ptr<Rfc2217Transport>>(
        new Rfc2217Transport(io, std::move(socket), std::move(name), settings, Deferred{}));
    Rfc2217Transport &transport = **holder;
    // The handlers own the transport until the end; the end hands it on
    // from the loop, outside the handler that ended.
    std::weak_ptr<std::unique_ptr<Rfc2217Transport>> owner = holder;
    transport.startNegotiation(
        timeout,
        [&io, owner, done = std::move(done)](std::optional<std::string> failure) {
            auto held = owner.lock();
            if (!held)
                return;
            std::unique_ptr<Rfc2217Transport> made = std::move(*held);
            if (failure)
                made.reset();
            asio::post(io, [done, made = std::move(made), failure = std::move(failure)]() mutable {
                done(std::move(made), std::move(failure));
            });
        },
        holder);
}

void Rfc2217Transport::writeRaw(std::string_view bytes)
{
    writeAllWithin(socket_, bytes, kWriteTimeout, name_);
}

void Rfc2217Transport::startNegotiation(std::chrono::milliseconds timeout, NegotiationDone done,
                                        std::shared_ptr<void> owner)
{
    negotiated_ = std::move(done);
    negotiationTimeout_ = timeout;
    try {
        writeRaw(client_.greeting());
    } catch (const PortError &e) {
        asio::post(
            io_, [this, alive = negotiationGuard_.token(), owner, message = std::string(e.what())] {
                if (!alive.expired())
                    endNegotiation(message);
            });
        return;
    }
    negotiationTimer_.expires_after(timeout);
    negotiationTimer_.async_wait(
        [this, alive = negotiationGuard_.token(), owner](boost::system::error_code ec) {
            if (ec || alive.expired())
                return;
            negotiationTimedOut_ = true;
            boost::system::error_code ignored;
            socket_.cancel(ignored);
        });
    readNegotiation(std::move(owner));
}

void Rfc2217Transport::readNegotiation(std::shared_ptr<void> owner)
{
    socket_.async_read_some(asio::buffer(buffer_), [this, alive = negotiationGuard_.token(),
                                                    owner](boost::system::error_code ec,
                                                           std::size_t n) mutable {
        if (alive.expired())
            return;
        if (ec) {
            if (negotiationTimedOut_)
                return endNegotiation(
                    name_ + ": the server did not confirm the line settings within " +
                    std::to_string(negotiationTimeout_.count()) +
                    " ms (is it an RFC 2217 port? for a raw TCP port use tcp:HOST:PORT)");
            return endNegotiation(
                name_ + ": " +
                (ec == asio::error::eof
                     ? std::string("the server closed the connection while setting up the line")
                     : "the connection was lost while setting up the line: " + ec.message()));
        }
        try {
            auto out = client_.feed(std::string_view(buffer_.data(), n));
            early_ += out.data;
            if (!out.reply.empty())
                writeRaw(out.reply);
        } catch (const PortError &e) {
            return endNegotiation(e.what());
        }
        if (client_.comPortRefused())
            return endNegotiation(name_ + ": the server refuses the COM-port-control option of RFC "
                                          "2217 (use tcp:HOST:PORT for a raw TCP port)");
        if (client_.serverLine().complete())
            return endNegotiation(confirmedSettingsProblem());
        readNegotiation(std::move(owner));
    });
}

void Rfc2217Transport::endNegotiation(std::optional<std::string> failure)
{
    negotiationTimer_.cancel();
    auto done = std::move(negotiated_);
    negotiated_ = nullptr;
    if (done)
        done(std::move(failure));
}

std::optional<std::string> Rfc2217Transport::confirmedSettingsProblem() const
{
    const telnet::ServerLine &got = client_.serverLine();
    const LineSettings confirmed{static_cast<int>(*got.baud), *got.dataBits,
                                 parityLetter(*got.parity), *got.stopBits};
    if (confirmed == wanted_ && *got.control == telnet::kControlNoFlowControl)
        return std::nullopt;
    return name_ + ": the server set the line to " + formatLineSettings(confirmed) +
           (*got.control != telnet::kControlNoFlowControl ? " with flow control" : "") +
           " instead of " + formatLineSettings(wanted_);
}

void Rfc2217Transport::start(Handlers handlers)
{
    if (!early_.empty())
        reader_.post(std::exchange(early_, {}));
    reader_.start(std::move(handlers));
}

void Rfc2217Transport::stop() { reader_.stop(); }

ReadBytes Rfc2217Transport::takeLineData(std::string_view received)
{
    auto out = client_.feed(received);
    ReadBytes read{std::move(out.data), std::nullopt};
    try {
        if (!out.reply.empty())
            writeRaw(out.reply);
    } catch (const PortError &e) {
        read.lost = e.what();
    }
    return read;
}

void Rfc2217Transport::write(std::string_view bytes)
{
    writeRaw(client_.frame(bytes));
    pace_.wrote(bytes.size(), std::chrono::steady_clock::now());
}

void Rfc2217Transport::discardUnsent()
{
    const char value = static_cast<char>(telnet::kPurgeTransmitBuffer);
    writeRaw(telnet::comPortCommand(telnet::kPurgeData, std::string_view(&value, 1)));
}

void Rfc2217Transport::drain()
{
    std::this_thread::sleep_until(pace_.done() + kServerMargin);
    finishSending(socket_, kCloseTimeout);
}

} // namespace ptztools
