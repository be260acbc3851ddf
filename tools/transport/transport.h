// The line as the tools see it, on the event loop: a byte stream that reads
// whatever arrives (handed to the loop's handlers) and, for a transport,
// takes whole telegrams to write. Serial devices and pseudo-terminals, raw
// TCP and RFC 2217 all look the same from here; open_transport.h opens one
// from the text of --port.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ptztools {

class ByteStream {
public:
    struct Handlers {
        // Bytes from the line, as they come.
        std::function<void(std::string_view bytes)> received;
        // The stream has ended: no failure at the end of a file or a pipe;
        // otherwise what went wrong, a complete message ("tcp:host:4001: the
        // server closed the connection"). Called once; nothing after it.
        std::function<void(const std::optional<std::string> &failure)> ended;
    };

    virtual ~ByteStream() = default;
    // The line as the user named it.
    virtual const std::string &name() const = 0;
    // Starts reading on the loop the stream was opened on.
    virtual void start(Handlers handlers) = 0;
    // No handler is called after this.
    virtual void stop() = 0;
};

class Transport : public ByteStream {
public:
    // Writes every byte or throws PortError: a line that takes nothing for
    // a while gives an error, not a hang. Runs to its end before it
    // returns, so a telegram is on its way when the driver's call returns.
    virtual void write(std::string_view bytes) = 0;
    // Waits (briefly) until the bytes written have left the host, so that
    // the last telegrams reach the line before the process ends.
    virtual void drain() {}
    // Throws away what was written and has not left yet, where the line
    // can: a serial device drops its output queue, an RFC 2217 server its
    // transmit buffer (PURGE-DATA). What a raw TCP connection took cannot be
    // taken back. May throw PortError.
    virtual void discardUnsent() {}
    // How many bytes written have not left the host yet, where the system
    // tells (a serial device on POSIX); none where it cannot (a serial
    // device server, whose own buffer no one here sees).
    virtual std::optional<std::size_t> unsentBytes() { return std::nullopt; }
};

} // namespace ptztools
