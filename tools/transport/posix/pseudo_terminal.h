// A new pseudo-terminal for the virtual camera and the tests: the monitor
// reads the controlling end on the loop, a host opens the terminal end by
// its path as if it were a serial device.
#pragma once

#include <string>

#include "asio.h"
#include "line_settings.h"
#include "read_loop.h"
#include "transport.h"

namespace ptztools {

class PseudoTerminal final : public ByteStream {
public:
    // Creates the pair and puts the terminal end into raw mode with the
    // given settings. Throws PortError.
    PseudoTerminal(asio::io_context &io, const LineSettings &settings);

    // The path a host opens, e.g. /dev/pts/7.
    const std::string &terminalPath() const { return terminalPath_; }
    const std::string &name() const override { return terminalPath_; }
    void start(Handlers handlers) override;
    void stop() override;

    // Writes to the host's side, as a camera would answer. Throws PortError.
    void write(std::string_view bytes);
    // The terminal end's settings now: whoever opened it may have changed
    // them. Throws PortError.
    LineSettings settings();

private:
    asio::posix::stream_descriptor controller_;
    // Held open so that the controlling end does not hang up each time a
    // host closes the terminal end.
    asio::serial_port terminal_;
    std::string terminalPath_;
    ReadLoop<asio::posix::stream_descriptor> reader_;
};

} // namespace ptztools
