#include "port_spec.h"

#include <charconv>

#include "port_error.h"

namespace ptztools {
namespace {

constexpr std::string_view kTcpPrefix = "tcp:";
constexpr std::string_view kRfc2217Prefix = "rfc2217:";

// How one kind of text names itself in messages, and what its port may be.
struct Syntax {
    std::string_view what;    // "port", "listen address"
    std::string_view example; // a whole text of this kind
    bool portZeroOk;          // the system picks a free port
};

constexpr Syntax kPortSyntax{"port", "tcp:192.168.1.20:4001", false};
constexpr Syntax kListenSyntax{"listen address", "127.0.0.1:4001", true};

[[noreturn]] void reject(const Syntax &syntax, std::string_view text, std::string_view why)
{
    throw PortError(std::string(syntax.what) + " \"" + std::string(text) +
                    "\": " + std::string(why));
}

// HOST:PORT, the one syntax of every TCP address the tools take.
void readHostPort(const Syntax &syntax, std::string_view whole, std::string_view rest,
                  PortSpec &spec)
{
    std::string_view host, port;
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos)
            reject(syntax, whole, "an IPv6 address needs its closing ]");
        host = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        if (rest.empty() || rest.front() != ':')
            reject(syntax, whole, "expected :PORT after the address in brackets");
        port = rest.substr(1);
    } else {
        const auto colon = rest.rfind(':');
        if (colon == std::string_view::npos)
            reject(syntax, whole, "expected HOST:PORT, such as " + std::string(syntax.example));
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (host.find(':') != std::string_view::npos)
            reject(syntax, whole, "an IPv6 address goes in brackets, such as [::1]:4001");
    }
    if (host.empty())
        reject(syntax, whole, "the host is missing");
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535 ||
        (value == 0 && !syntax.portZeroOk))
        reject(syntax, whole,
               syntax.portZeroOk ? "\"" + std::string(port) +
                                       "\" is not a port number from 0 (any free port) to 65535"
                                 : std::string("the TCP port must be a number from 1 to 65535"));
    spec.host = std::string(host);
    spec.port = static_cast<std::uint16_t>(value);
}

} // namespace

std::string PortSpec::text() const
{
    if (kind == Kind::Device)
        return path;
    const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(kind == Kind::Tcp ? kTcpPrefix : kRfc2217Prefix) + h + ":" +
           std::to_string(port);
}

PortSpec parsePortSpec(std::string_view text)
{
    PortSpec spec;
    if (text.empty())
        reject(kPortSyntax, text, "empty");
    if (text.starts_with(kTcpPrefix)) {
        spec.kind = PortSpec::Kind::Tcp;
        readHostPort(kPortSyntax, text, text.substr(kTcpPrefix.size()), spec);
    } else if (text.starts_with(kRfc2217Prefix)) {
        spec.kind = PortSpec::Kind::Rfc2217;
        readHostPort(kPortSyntax, text, text.substr(kRfc2217Prefix.size()), spec);
    } else {
        spec.path = std::string(text);
    }
    return spec;
}

PortSpec parseListenSpec(std::string_view text)
{
    if (text.empty())
        reject(kListenSyntax, text, "empty");
    if (text.starts_with(kRfc2217Prefix))
        reject(kListenSyntax, text, "a listening port takes raw TCP only: HOST:PORT");
    PortSpec spec;
    spec.kind = PortSpec::Kind::Tcp;
    readHostPort(kListenSyntax, text,
                 text.starts_with(kTcpPrefix) ? text.substr(kTcpPrefix.size()) : text, spec);
    boost::system::error_code notAnAddress;
    if (spec.host != "localhost")
        asio::ip::make_address(spec.host, notAnAddress);
    if (notAnAddress)
        reject(kListenSyntax, text,
               "\"" + spec.host + "\" is not an IP address (give one, or localhost)");
    return spec;
}

asio::ip::tcp::endpoint listenEndpoint(const PortSpec &spec)
{
    const auto address = spec.host == "localhost"
                             ? asio::ip::address(asio::ip::address_v4::loopback())
                             : asio::ip::make_address(spec.host);
    return {address, spec.port};
}

} // namespace ptztools
