#include "port_spec.h"

#include <charconv>

#include "port_error.h"

namespace ptztools {
namespace {

constexpr std::string_view kTcpPrefix = "tcp:";
constexpr std::string_view kRfc2217Prefix = "rfc2217:";

[[noreturn]] void reject(std::string_view text, std::string_view why)
{
    throw PortError("port \"" + std::string(text) + "\": " + std::string(why));
}

// HOST:PORT after the prefix.
void readHostPort(std::string_view whole, std::string_view rest, PortSpec &spec, bool portZeroOk)
{
    std::string_view host, port;
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos)
            reject(whole, "an IPv6 address needs its closing ]");
        host = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        if (rest.empty() || rest.front() != ':')
            reject(whole, "expected :PORT after the address in brackets");
        port = rest.substr(1);
    } else {
        const auto colon = rest.rfind(':');
        if (colon == std::string_view::npos)
            reject(whole, "expected HOST:PORT, such as tcp:192.168.1.20:4001");
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (host.find(':') != std::string_view::npos)
            reject(whole, "an IPv6 address goes in brackets, such as [::1]:4001");
    }
    if (host.empty())
        reject(whole, "the host is missing");
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535 ||
        (value == 0 && !portZeroOk))
        reject(whole, "the TCP port must be a number from 1 to 65535");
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
        reject(text, "empty");
    if (text.starts_with(kTcpPrefix)) {
        spec.kind = PortSpec::Kind::Tcp;
        readHostPort(text, text.substr(kTcpPrefix.size()), spec, false);
    } else if (text.starts_with(kRfc2217Prefix)) {
        spec.kind = PortSpec::Kind::Rfc2217;
        readHostPort(text, text.substr(kRfc2217Prefix.size()), spec, false);
    } else {
        spec.path = std::string(text);
    }
    return spec;
}

PortSpec parseListenSpec(std::string_view text)
{
    if (!text.starts_with(kTcpPrefix))
        reject(text, "expected tcp:HOST:PORT, such as tcp:127.0.0.1:4001");
    PortSpec spec;
    spec.kind = PortSpec::Kind::Tcp;
    readHostPort(text, text.substr(kTcpPrefix.size()), spec, true);
    return spec;
}

} // namespace ptztools
