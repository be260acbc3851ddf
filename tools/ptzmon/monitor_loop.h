// Reads a byte source until it ends or a stop is asked for, feeding the
// monitor and giving it idle ticks while the line is silent.
#pragma once

#include <csignal>

#include "line_monitor.h"
#include "serial_port.h"

namespace ptztools {

// `stop` is polled between reads (set from a signal handler).
void monitorSource(ByteSource &source, LineMonitor &monitor,
                   const volatile std::sig_atomic_t &stop);

// Reads a file descriptor: a file, a pipe, standard input.
class FdByteSource final : public ByteSource {
public:
    FdByteSource(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    ReadResult read(char *buffer, std::size_t size, int timeoutMs) override;

private:
    int fd_;
    std::string name_;
};

} // namespace ptztools
