// A new pseudo-terminal for the virtual camera: the monitor reads the
// controlling end, a host opens the terminal end by its path as if it were a
// serial device.
#pragma once

#include <string>

#include "posix_fd.h"
#include "serial_port.h"

namespace ptztools {

class PseudoTerminal final : public ByteSource {
public:
    // Creates the pair and puts the terminal end into raw mode with the given
    // settings. Throws PortError.
    explicit PseudoTerminal(const LineSettings &settings);

    // The path a host opens, e.g. /dev/pts/7.
    const std::string &terminalPath() const { return terminalPath_; }

    ReadResult read(char *buffer, std::size_t size, int timeoutMs) override;

private:
    UniqueFd controller_;
    // Held open so that the controlling end does not hang up each time a
    // host closes the terminal end.
    UniqueFd terminal_;
    std::string terminalPath_;
};

} // namespace ptztools
