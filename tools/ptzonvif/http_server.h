// The gateway's HTTP/1.1 server on Boost.Beast: POST requests only (GET too
// once a page is served), bodies up to a limit, a bounded number of
// connections in all and from each peer address, and deadlines for a
// request's first byte, its header and the whole of it, so that neither idle
// nor slow clients can take the places of others. `Expect: 100-continue` is
// answered at once. One handler answers every request; it runs on the event
// loop's thread. A WebSocket upgrade goes to the upgrade handler, which
// either refuses it with an answer or takes the socket: the socket keeps its
// connection's place in the limits while it is open.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// TLS needs OpenSSL, which the Windows build has not (PTZONVIF_TLS 0).
#if PTZONVIF_TLS
#    include <boost/asio/ssl/context.hpp>
#endif

#include "asio.h"
#include "onvif_device.h"

namespace ptzonvif {

struct HttpLimits {
    std::size_t maxBody = 64 * 1024;
    std::size_t maxHeader = 8 * 1024;
    std::size_t maxConnections = 16;
    std::size_t maxPerPeer = 4; // connections from one address
    // From the connection's start, or the end of the answer before, to the
    // request's first byte.
    std::chrono::milliseconds firstByte{10000};
    // From the request's first byte: to the end of its header, and to its end.
    std::chrono::milliseconds header{5000};
    std::chrono::milliseconds request{15000};
};

struct HttpRequestView {
    std::string_view target;
    std::string_view body;
    std::string_view host;
    std::string peer;
    std::string_view method; // "GET", "POST", ...
    std::string_view authorization;
    std::string_view origin; // empty when the client sent none
    std::string_view contentType;
};

// The server's end of an open WebSocket, for the socket's listener.
class SocketLink {
public:
    virtual ~SocketLink() = default;
    // Queues one text message; a peer that reads too little is closed.
    virtual void send(std::string text) = 0;
    virtual void close() = 0;
};

// What hears an open WebSocket; every call comes on the event loop.
class SocketListener {
public:
    virtual ~SocketListener() = default;
    virtual void opened(std::weak_ptr<SocketLink> link) = 0;
    virtual void received(std::string_view text) = 0;
    // Once, however the socket ended (the peer, a deadline, the server).
    virtual void closed() = 0;
};

// A refusal, or the listener that takes the socket.
struct UpgradeAnswer {
    HttpReply refusal;
    std::shared_ptr<SocketListener> listener;
};

class HttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequestView &)>;
    using UpgradeHandler = std::function<UpgradeAnswer(const HttpRequestView &)>;
    using Log = std::function<void(const std::string &)>;

    // Binds and listens at once; throws boost::system::system_error.
    HttpServer(boost::asio::io_context &io, const boost::asio::ip::tcp::endpoint &endpoint,
               HttpLimits limits, Handler handler, Log log);
    ~HttpServer();

    void setHandler(Handler handler);
    // GET requests and WebSocket upgrades reach the handlers from now on.
    void serveGet(UpgradeHandler upgrade);
    // TLS on every connection accepted from now on (`tls` outlives the
    // server): the handshake within the first byte's deadline.
#if PTZONVIF_TLS
    void serveTls(boost::asio::ssl::context &tls);
#endif
    boost::asio::ip::tcp::endpoint localEndpoint() const;
    // Stops accepting and closes every connection.
    void close();

    struct Shared; // what the connections share with the server

private:
    static void acceptNext(const std::shared_ptr<Shared> &shared);

    std::shared_ptr<Shared> shared_;
};

} // namespace ptzonvif
