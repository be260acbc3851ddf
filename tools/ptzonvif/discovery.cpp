#include "discovery.h"

#include <array>
#include <sstream>

#include "crypto.h"
#include "interface_addresses.h"
#include "onvif_namespaces.h"
#include "soap_request.h"
#include "soap_writer.h"

namespace ptzonvif {
namespace {

std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto start = text.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos)
            break;
        auto end = text.find_first_of(" \t\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        at = end;
    }
    return out;
}

// A probe scope matches a scope of ours equal to it or extending it by
// whole path segments (the default matching rule, RFC 3986).
bool scopeMatches(std::string_view wanted, const std::vector<std::string> &ours)
{
    while (wanted.ends_with('/'))
        wanted.remove_suffix(1);
    for (const std::string &scope : ours)
        if (scope == wanted || (scope.starts_with(wanted) && scope[wanted.size()] == '/'))
            return true;
    return false;
}

} // namespace

std::optional<std::string> probeMatchesFor(std::string_view message,
                                           const DiscoveryIdentity &identity,
                                           std::string_view messageId)
{
    const ParsedRequest parsed = parseSoapRequest(message);
    if (!parsed.request)
        return std::nullopt;
    const XmlElement &probe = parsed.request->operation;
    if (probe.ns != ns::kDiscovery || probe.name != "Probe")
        return std::nullopt;
    if (const XmlElement *types = probe.child(ns::kDiscovery, "Types")) {
        bool matched = false;
        for (const std::string_view type : words(types->text)) {
            const auto colon = type.find(':');
            const std::string_view local =
                colon == std::string_view::npos ? type : type.substr(colon + 1);
            matched = matched || local == "NetworkVideoTransmitter" || local == "Device";
        }
        if (!words(types->text).empty() && !matched)
            return std::nullopt;
    }
    if (const XmlElement *scopes = probe.child(ns::kDiscovery, "Scopes")) {
        if (const std::string *rule = scopes->attribute("MatchBy");
            rule != nullptr &&
            trimmed(*rule) != "http://schemas.xmlsoap.org/ws/2005/04/discovery/rfc3986")
            return std::nullopt; // other matching rules are not offered
        for (const std::string_view scope : words(scopes->text))
            if (!scopeMatches(scope, identity.scopes))
                return std::nullopt;
    }
    std::string scopes, xaddrs;
    for (const std::string &s : identity.scopes)
        scopes += (scopes.empty() ? "" : " ") + xmlEscape(s);
    for (const std::string &x : identity.xaddrs)
        xaddrs += (xaddrs.empty() ? "" : " ") + xmlEscape(x);
    std::string out = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    out += "<s:Envelope xmlns:s=\"" + std::string(ns::kSoapEnvelope) + "\" xmlns:a=\"" +
           std::string(ns::kAddressing) + "\" xmlns:d=\"" + std::string(ns::kDiscovery) +
           "\" xmlns:dn=\"" + std::string(ns::kNetworkVideoTransmitter) + "\" xmlns:tds=\"" +
           std::string(ns::kDevice) + "\"><s:Header><a:MessageID>" + xmlEscape(messageId) +
           "</a:MessageID>";
    if (!parsed.request->messageId.empty())
        out += "<a:RelatesTo>" + xmlEscape(parsed.request->messageId) + "</a:RelatesTo>";
    out += "<a:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:To>"
           "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</a:Action>"
           "</s:Header><s:Body><d:ProbeMatches><d:ProbeMatch><a:EndpointReference><a:Address>" +
           xmlEscape(identity.endpoint) +
           "</a:Address></a:EndpointReference><d:Types>dn:NetworkVideoTransmitter tds:Device"
           "</d:Types><d:Scopes>" +
           scopes + "</d:Scopes><d:XAddrs>" + xaddrs +
           "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch></d:ProbeMatches>"
           "</s:Body></s:Envelope>";
    return out;
}

namespace {

std::string uuidText(unsigned char *bytes, int version)
{
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | (version << 4));
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0f];
    }
    return text;
}

} // namespace

std::string randomUuid()
{
    std::array<unsigned char, 16> bytes{};
    if (!ptztools::crypto::fillRandom(bytes))
        throw std::runtime_error("no random numbers for a message id");
    return uuidText(bytes.data(), 4);
}

std::string nameBasedUuid(std::string_view name)
{
    return uuidText(ptztools::crypto::sha1(name).data(), 5);
}

std::vector<std::string> deviceAddresses(const boost::asio::ip::tcp::endpoint &bound)
{
    const std::string port = ":" + std::to_string(bound.port());
    if (!bound.address().is_unspecified()) {
        const std::string host = bound.address().to_string();
        return {(bound.address().is_v6() ? "[" + host + "]" : host) + port};
    }
    std::vector<std::string> out;
    for (const boost::asio::ip::address_v4 &address : interfaceAddressesV4())
        out.push_back(address.to_string() + port);
    if (out.empty())
        out.push_back("127.0.0.1" + port);
    return out;
}

DiscoveryResponder::DiscoveryResponder(boost::asio::io_context &io,
                                       const boost::asio::ip::address &serving, unsigned short port,
                                       DiscoveryIdentity identity, Log log)
    : socket_(io), identity_(std::move(identity)), log_(std::move(log)), buffer_(64 * 1024)
{
    using udp = boost::asio::ip::udp;
    socket_.open(udp::v4());
    socket_.set_option(udp::socket::reuse_address(true));
    if (serving.is_loopback()) {
        socket_.bind(udp::endpoint(boost::asio::ip::address_v4::loopback(), port));
        log_("discovery: answering probes on loopback only, as the gateway serves there");
        receive();
        return;
    }
    socket_.bind(udp::endpoint(udp::v4(), port));
    boost::system::error_code error;
    socket_.set_option(
        boost::asio::ip::multicast::join_group(boost::asio::ip::make_address_v4(kDiscoveryGroup)),
        error);
    if (error)
        log_("discovery: cannot join the multicast group (" + error.message() +
             "); answering unicast probes only");
    receive();
}

unsigned short DiscoveryResponder::port() const { return socket_.local_endpoint().port(); }

void DiscoveryResponder::close()
{
    boost::system::error_code ignored;
    socket_.close(ignored);
}

void DiscoveryResponder::receive()
{
    socket_.async_receive_from(
        boost::asio::buffer(buffer_), sender_,
        [this](const boost::system::error_code &error, std::size_t length) {
            if (error == boost::asio::error::operation_aborted || !socket_.is_open())
                return;
            if (!error) {
                const auto reply = probeMatchesFor(std::string_view(buffer_.data(), length),
                                                   identity_, "urn:uuid:" + randomUuid());
                if (reply) {
                    boost::system::error_code ignored;
                    socket_.send_to(boost::asio::buffer(*reply), sender_, 0, ignored);
                    if (++sent_ <= 3 || sent_ % 100 == 0)
                        log_("discovery: answered a probe from " + sender_.address().to_string());
                }
            }
            receive();
        });
}

} // namespace ptzonvif
