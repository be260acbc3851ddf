// A serial device, or the terminal end of a pseudo-terminal, as a transport:
// Boost.Asio's serial_port, in raw mode with the line settings set and read
// back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "asio.h"
#include "line_settings.h"
#include "read_loop.h"
#include "receive_errors.h"
#include "transport.h"

namespace ptztools {

// Sets the settings (raw 8-bit use, no flow control) and reads them back.
// Throws PortError naming `what` when the device does not take them.
void applyLineSettings(asio::serial_port &port, const LineSettings &settings,
                       const std::string &what);
// The settings the device has now. Throws PortError.
LineSettings readLineSettings(asio::serial_port &port, const std::string &what);
// Opens the device, or throws PortError with a message that names the path
// and the cause.
void openSerialDevice(asio::serial_port &port, const std::string &path);

class SerialTransport final : public Transport {
public:
    // Throws PortError.
    SerialTransport(asio::io_context &io, const std::string &path, const LineSettings &settings);

    const std::string &name() const override { return path_; }
    void start(Handlers handlers) override;
    void stop() override;
    void write(std::string_view bytes) override;
    void drain() override;
    void discardUnsent() override;
    std::optional<std::size_t> unsentBytes() override;
    // From now on the port tells bytes received with a framing or parity
    // error, marked in the bytes or counted apart, as it says
    // (receive_errors.h). Throws PortError.
    ReceiveErrorReport reportReceiveErrors();
    // The receive errors counted apart since the last call (receive_errors.h).
    std::uint64_t takeReceiveErrors();

private:
    asio::serial_port port_;
    std::string path_;
    ReadLoop<asio::serial_port> reader_;
};

} // namespace ptztools
