// What the transports need of the platform beyond Boost.Asio: writes that
// give up after a while instead of hanging on a dead line, and waiting for a
// serial line's output to leave. POSIX: posix/native_io_posix.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "asio.h"

namespace ptztools {

inline constexpr std::chrono::milliseconds kWriteTimeout{2000};

// Write every byte; throws PortError naming `what` when the device fails or
// takes nothing for `timeout`.
void writeAllWithin(asio::serial_port &port, std::string_view bytes,
                    std::chrono::milliseconds timeout, const std::string &what);
void writeAllWithin(asio::ip::tcp::socket &socket, std::string_view bytes,
                    std::chrono::milliseconds timeout, const std::string &what);

// Waits until what was written has left the serial device. Throws PortError.
void drainOutput(asio::serial_port &port, const std::string &what);
// Ends sending on a connection and waits (at most `patience`) until the
// other end closes it, reading and dropping what it still sends: a serial
// device server puts the last bytes on its line before it closes, and a
// connection closed with unread bytes would be reset, which may cost the
// server bytes it had not written yet.
void finishSending(asio::ip::tcp::socket &socket, std::chrono::milliseconds patience);

// Keeps every other program off the device while it is open; throws
// PortError (naming the ports there are) when another has it.
void lockExclusively(asio::serial_port &port, const std::string &what);
// Throws away what the device holds in either direction (just opened).
void discardBuffers(asio::serial_port &port);
// Throws away what was written to the device and has not left yet.
void discardOutput(asio::serial_port &port);
// The bytes written to the device that have not left yet, where the system
// tells (POSIX: TIOCOUTQ); none on Windows, whose ClearCommError would also
// take the receive errors that receive_errors.h hands on.
std::optional<std::size_t> outputQueued(asio::serial_port &port);

} // namespace ptztools
