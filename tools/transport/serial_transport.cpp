#include "serial_transport.h"

#include "native_io.h"
#include "port_error.h"
#include "serial_port_list.h"

namespace ptztools {
namespace {

using Base = asio::serial_port_base;

Base::parity::type parityOf(char parity)
{
    return parity == 'E'   ? Base::parity::even
           : parity == 'O' ? Base::parity::odd
                           : Base::parity::none;
}

} // namespace

void openSerialDevice(asio::serial_port &port, const std::string &path)
{
    boost::system::error_code ec;
    port.open(systemDeviceName(path), ec);
    if (ec == boost::system::errc::not_a_stream ||
        ec == boost::system::errc::inappropriate_io_control_operation)
        throw PortError(path + ": not a serial device or terminal");
    if (ec)
        throwPortOpenError(path, ec.value(), ec.message());
}

void applyLineSettings(asio::serial_port &port, const LineSettings &s, const std::string &what)
{
    boost::system::error_code ec;
    port.set_option(Base::baud_rate(static_cast<unsigned>(s.baud)), ec);
    if (!ec)
        port.set_option(Base::character_size(static_cast<unsigned>(s.dataBits)), ec);
    if (!ec)
        port.set_option(Base::parity(parityOf(s.parity)), ec);
    if (!ec)
        port.set_option(
            Base::stop_bits(s.stopBits == 2 ? Base::stop_bits::two : Base::stop_bits::one), ec);
    if (!ec)
        port.set_option(Base::flow_control(Base::flow_control::none), ec);
    if (ec)
        throw PortError(what + ": cannot set the line settings: " + ec.message());
    if (readLineSettings(port, what) != s)
        throw PortError(what + ": the device did not take the line settings " +
                        formatLineSettings(s));
}

LineSettings readLineSettings(asio::serial_port &port, const std::string &what)
{
    Base::baud_rate baud;
    Base::character_size size;
    Base::parity parity;
    Base::stop_bits stop;
    boost::system::error_code ec;
    port.get_option(baud, ec);
    if (!ec)
        port.get_option(size, ec);
    if (!ec)
        port.get_option(parity, ec);
    if (!ec)
        port.get_option(stop, ec);
    if (ec)
        throw PortError(what + ": cannot read its line settings: " + ec.message());
    LineSettings s;
    s.baud = static_cast<int>(baud.value());
    s.dataBits = static_cast<int>(size.value());
    s.parity = parity.value() == Base::parity::even  ? 'E'
               : parity.value() == Base::parity::odd ? 'O'
                                                     : 'N';
    s.stopBits = stop.value() == Base::stop_bits::two ? 2 : 1;
    return s;
}

SerialTransport::SerialTransport(asio::io_context &io, const std::string &path,
                                 const LineSettings &settings)
    : port_(io), path_(path),
      // A pseudo-terminal whose other end closed reads as an I/O error.
      reader_(port_, [this](const boost::system::error_code &ec) {
          return path_ + ": the line is gone: " + ec.message();
      })
{
    openSerialDevice(port_, path);
    // One program per line: a second writer would interleave its telegrams
    // with ours. Held until the port is closed.
    lockExclusively(port_, path);
    applyLineSettings(port_, settings, path);
    discardBuffers(port_);
}

void SerialTransport::start(Handlers handlers) { reader_.start(std::move(handlers)); }

void SerialTransport::stop() { reader_.stop(); }

void SerialTransport::discardUnsent() { discardOutput(port_); }

std::optional<std::size_t> SerialTransport::unsentBytes() { return outputQueued(port_); }

void SerialTransport::write(std::string_view bytes)
{
    writeAllWithin(port_, bytes, kWriteTimeout, path_);
}

void SerialTransport::drain() { drainOutput(port_, path_); }

ReceiveErrorReport SerialTransport::reportReceiveErrors()
{
    return ptztools::reportReceiveErrors(port_, path_);
}

std::uint64_t SerialTransport::takeReceiveErrors() { return ptztools::takeReceiveErrors(port_); }

} // namespace ptztools
