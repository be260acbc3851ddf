// WS-Discovery for the gateway: answers Probe messages (sent to the
// multicast group 239.255.255.250 port 3702, or straight to the gateway)
// with a ProbeMatches that carries the device's address, so that video
// systems find it. Hello, Bye and Resolve are not sent or answered.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asio.h"

namespace ptzonvif {

struct DiscoveryIdentity {
    std::string endpoint;            // "urn:uuid:..."
    std::vector<std::string> scopes; // onvif://www.onvif.org/...
    std::vector<std::string> xaddrs; // device service addresses
};

inline constexpr unsigned short kDiscoveryPort = 3702;
inline constexpr const char *kDiscoveryGroup = "239.255.255.250";

// The ProbeMatches for a Probe that asks for what the gateway is (no types,
// or dn:NetworkVideoTransmitter or tds:Device; scopes that are prefixes of
// its scopes); nothing for any other message. `messageId` is the new
// message's own id.
std::optional<std::string> probeMatchesFor(std::string_view message,
                                           const DiscoveryIdentity &identity,
                                           std::string_view messageId);

class DiscoveryResponder {
public:
    using Log = std::function<void(const std::string &)>;
    // Binds the port on every interface and joins the multicast group where
    // it can (a host without multicast still answers unicast probes). A
    // gateway that serves loopback only is discovered on loopback only.
    DiscoveryResponder(boost::asio::io_context &io, const boost::asio::ip::address &serving,
                       unsigned short port, DiscoveryIdentity identity, Log log);
    unsigned short port() const;
    void close();

private:
    void receive();

    boost::asio::ip::udp::socket socket_;
    DiscoveryIdentity identity_;
    Log log_;
    std::vector<char> buffer_;
    boost::asio::ip::udp::endpoint sender_;
    unsigned long sent_ = 0;
};

// A random UUID (version 4) in its text form.
std::string randomUuid();
// A UUID made from a name (SHA-1, version 5 layout): the same gateway set-up
// keeps its identity across restarts, as video systems expect.
std::string nameBasedUuid(std::string_view name);
// host:port texts under which the server at `bound` is reached: that
// address, or every IPv4 address of the machine's interfaces that are up
// when it listens on all of them.
std::vector<std::string> deviceAddresses(const boost::asio::ip::tcp::endpoint &bound);

} // namespace ptzonvif
