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
                                   std::string name, const LineSettings &settings,
                                   std::chrono::milliseconds timeout)
    : io_(io), socket_(std::move(socket)), name_(std::move(name)), client_(settings),
      pace_(settings.baud),
      reader_(
          socket_,
          [this](const boost::system::error_code &ec) { return describeConnectionEnd(name_, ec); },
          [this](std::string_view received) { return takeLineData(received); })
{
    socket_.non_blocking(true);
    negotiate(settings, timeout);
}

void Rfc2217Transport::writeRaw(std::string_view bytes)
{
    writeAllWithin(socket_, bytes, kWriteTimeout, name_);
}

void Rfc2217Transport::negotiate(const LineSettings &settings, std::chrono::milliseconds timeout)
{
    writeRaw(client_.greeting());
    std::optional<std::string> failure;
    bool timedOut = false;
    bool reading = true;
    asio::steady_timer timer(io_, timeout);
    timer.async_wait([&timedOut, this](boost::system::error_code ec) {
        if (ec)
            return;
        timedOut = true;
        boost::system::error_code ignored;
        socket_.cancel(ignored);
    });
    std::function<void()> readNext = [&] {
        socket_.async_read_some(
            asio::buffer(buffer_), [&](boost::system::error_code ec, std::size_t n) {
                reading = false;
                if (ec) {
                    failure =
                        timedOut ? std::string("no answer")
                        : ec == asio::error::eof
                            ? "the server closed the connection while setting up the line"
                            : "the connection was lost while setting up the line: " + ec.message();
                    return;
                }
                try {
                    auto out = client_.feed(std::string_view(buffer_.data(), n));
                    early_ += out.data;
                    if (!out.reply.empty())
                        writeRaw(out.reply);
                } catch (const PortError &e) {
                    failure = e.what();
                    return;
                }
                if (client_.comPortRefused() || client_.serverLine().complete())
                    return;
                reading = true;
                readNext();
            });
    };
    readNext();
    runUntil(io_, [&] { return !reading; });
    timer.cancel();
    if (reading) { // the loop stopped from outside: leave no handler behind
        boost::system::error_code ignored;
        socket_.cancel(ignored);
        runUntil(io_, [&] { return !reading; });
    }
    if (client_.comPortRefused())
        throw PortError(name_ + ": the server refuses the COM-port-control option of RFC 2217 "
                                "(use tcp:HOST:PORT for a raw TCP port)");
    if (failure) {
        if (timedOut)
            throw PortError(name_ + ": the server did not confirm the line settings within " +
                            std::to_string(timeout.count()) +
                            " ms (is it an RFC 2217 port? for a raw TCP port use tcp:HOST:PORT)");
        throw PortError(name_ + ": " + *failure);
    }
    const telnet::ServerLine &got = client_.serverLine();
    const LineSettings confirmed{static_cast<int>(*got.baud), *got.dataBits,
                                 parityLetter(*got.parity), *got.stopBits};
    if (confirmed != settings || *got.control != telnet::kControlNoFlowControl)
        throw PortError(
            name_ + ": the server set the line to " + formatLineSettings(confirmed) +
            (*got.control != telnet::kControlNoFlowControl ? " with flow control" : "") +
            " instead of " + formatLineSettings(settings));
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
