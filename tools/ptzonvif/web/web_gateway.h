// What ptzonvif --web serves beside ONVIF: the control page, its socket
// (/api/socket) and the JSON API (/api/cameras...), all behind HTTP Digest
// authentication with the gateway's user and password.
//
// Nothing here can be used from another site: the socket's upgrade and the
// API's POSTs are refused when their Origin is not the gateway's own, a POST
// must carry a JSON body (which a cross-site form cannot send), no cookie is
// ever set, and every answer forbids framing, sniffing and any script,
// style or connection from another origin.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "asio.h"
#include "digest_auth.h"
#include "http_server.h"
#include "line_health.h"
#include "web_control.h"

namespace ptzonvif {

inline constexpr std::string_view kSocketPath = "/api/socket";
inline constexpr std::string_view kCamerasPath = "/api/cameras";

class WebGateway {
public:
    using Log = std::function<void(const std::string &)>;

    // `encrypted`: the gateway serves TLS, so the page's origin is https.
    WebGateway(boost::asio::io_context &io, WebControl &control, DigestAuth &auth,
               LineHealth &health, bool encrypted, Log log);
    ~WebGateway();

    HttpReply handle(const HttpRequestView &request, TimePoint now);
    UpgradeAnswer upgrade(const HttpRequestView &request, TimePoint now);
    // Ends the line's figures to the pages.
    void close();

private:
    // The refusal when the request is not authenticated.
    std::optional<HttpReply> refusal(const HttpRequestView &request, TimePoint now);
    bool sameOrigin(const HttpRequestView &request) const;
    HttpReply api(const HttpRequestView &request, std::string_view rest);
    HttpReply move(int camera, std::string_view body);
    HttpReply preset(int camera, std::string_view body);
    void tick();

    boost::asio::io_context &io_;
    WebControl &control_;
    DigestAuth &auth_;
    LineHealth &health_;
    bool encrypted_;
    Log log_;
    boost::asio::steady_timer figures_;
    bool closed_ = false;
};

// The header fields every answer of the page, socket and API carries.
void addPageHeaders(HttpReply &reply);

} // namespace ptzonvif
