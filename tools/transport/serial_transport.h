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
#ifndef _WIN32
    // From now on bytes received with a framing or parity error come marked
    // (receive_error_marks.h; POSIX terminals only). Throws PortError.
    void markReceiveErrors();
#else
    // The framing and parity errors the COM port flagged since it was last
    // asked (ClearCommError; receive_error_flags.h). Windows marks none in
    // the bytes.
    std::uint64_t takeReceiveErrors();
#endif

private:
    asio::serial_port port_;
    std::string path_;
    ReadLoop<asio::serial_port> reader_;
};

} // namespace ptztools
