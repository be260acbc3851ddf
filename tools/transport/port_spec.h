// Where a tool's line is, as the user writes it after --port:
//   PATH               a serial device or the terminal end of a pseudo-terminal
//                      (COM3 and the like on Windows)
//   tcp:HOST:PORT      raw TCP to a serial device server in TCP-server mode
//   rfc2217:HOST:PORT  telnet with the COM-port-control option (RFC 2217)
// HOST may be a name, an IPv4 address or an IPv6 address in brackets
// ([::1]). A device path that itself starts with "tcp:" or "rfc2217:" is
// written with a directory in front (./tcp:x).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "asio.h"

namespace ptztools {

struct PortSpec {
    enum class Kind { Device, Tcp, Rfc2217 };
    Kind kind = Kind::Device;
    std::string path; // Device
    std::string host; // Tcp, Rfc2217: without brackets
    std::uint16_t port = 0;

    // The text the user gave, as messages name the port.
    std::string text() const;
    bool operator==(const PortSpec &) const = default;
};

// Throws PortError naming what is wrong with the text.
PortSpec parsePortSpec(std::string_view text);

// For a listening socket (ptzmon --listen, ptzonvif --listen): HOST:PORT,
// with or without tcp: in front. HOST is an IP address (IPv6 in brackets) or
// localhost; PORT may be 0 for a port of the system's choosing. Throws
// PortError.
PortSpec parseListenSpec(std::string_view text);

// The socket address to bind for a listening address (localhost: 127.0.0.1).
asio::ip::tcp::endpoint listenEndpoint(const PortSpec &spec);

} // namespace ptztools
