/*
 * Accepts connections on one io_context and runs each as a chain of asynchronous steps: first
 * byte, header, body, handler, answer, then the next request or the close. Each pending step holds
 * a shared_ptr to its connection, which is destroyed once no step is left. The connections and the
 * server meet in one Shared, which has the handlers, the limits and the counts; no lock guards it,
 * so the code relies on everything running on the event loop's thread. An accepted upgrade leaves
 * the chain for a WebSocket, where one loop reads messages and another writes the queued ones.
 */
#include "http_server.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#if PTZONVIF_TLS
#    include <boost/beast/ssl.hpp>
#    include <boost/beast/websocket/ssl.hpp>
#endif

#include <deque>
#include <map>
#include <set>

namespace ptzonvif {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

// What the server holds of every open connection, plain or TLS.
class Connection {
public:
    virtual ~Connection() = default;
    virtual void close() = 0;
};

// The server, the pending accept and each connection hold this through a shared_ptr, so a
// connection that outlives the server can still log and give up its place.
struct HttpServer::Shared {
    boost::asio::io_context &io;
    tcp::acceptor acceptor;
    HttpLimits limits;
    Handler handler;
    UpgradeHandler upgrade; // set once GET is served
#if PTZONVIF_TLS
    boost::asio::ssl::context *tls = nullptr; // TLS on every connection when set
#endif
    Log log;
    std::set<Connection *> open;
    std::map<boost::asio::ip::address, std::size_t> perPeer; // open connections by address
    // Set by HttpServer::close and never cleared; from then on new sockets are dropped, requests
    // reach no handler and answers do not keep their connection.
    bool closed = false;
};

namespace {

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

} // namespace

// One connection over `Stream`: beast::tcp_stream, or the TLS stream over one.
template <class Stream>
class StreamConnection final : public Connection,
                               public SocketLink,
                               public std::enable_shared_from_this<StreamConnection<Stream>> {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    // The pack is empty for a plain stream and holds the one TLS context for a TLS stream, so one
    // constructor serves both.
    template <class... TlsContext>
    StreamConnection(std::shared_ptr<HttpServer::Shared> shared, tcp::socket socket,
                     boost::asio::ip::address address, std::string peer, TlsContext &...tls)
        : shared_(std::move(shared)), stream_(std::move(socket), tls...),
          address_(std::move(address)), peer_(std::move(peer))
    {
        // The place counts against both limits from here until the destructor, which comes only
        // after the last pending handler has let go, not at close().
        shared_->open.insert(this);
        ++shared_->perPeer[address_];
    }
    ~StreamConnection() override
    {
        shared_->open.erase(this);
        // An address is dropped at zero, so the map has entries only for peers with a live
        // connection.
        if (--shared_->perPeer[address_] == 0)
            shared_->perPeer.erase(address_);
    }

    void start()
    {
#if PTZONVIF_TLS
        if constexpr (kTls) {
            // The TLS handshake counts as the first request's first byte.
            lowest().expires_after(shared_->limits.firstByte);
            stream_.async_handshake(boost::asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code error) {
                                        if (error)
                                            return self->close();
                                        self->read();
                                    });
            return;
        }
#endif
        read();
    }
    void close() override
    {
        // Errors are ignored because the peer may have gone already. Closing the stream makes
        // pending operations finish with an error, and their handlers may call close() again; a
        // repeated call finds no listener left to tell.
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close();
        socketEnded();
    }

    void send(std::string text) override
    {
        // Text is dropped silently before the upgrade and once the socket is closing, so a
        // listener may still call this late.
        if (!socket_ || closing_)
            return;
        // The queue includes the message being written: with 64 there, one in flight and 63
        // waiting, the 65th closes the socket instead of taking more memory.
        if (outgoing_.size() >= kMaxQueued) {
            shared_->log("closed the socket of " + peer_ + ": it reads too little");
            closing_ = true;
            // Not from inside the listener's own call.
            boost::asio::post(shared_->io, [self = this->shared_from_this()] { self->close(); });
            return;
        }
        outgoing_.push_back(std::move(text));
        // A size of one means that no write was running. Otherwise the running write's handler
        // takes the next message, because a WebSocket stream allows only one write at a time.
        if (outgoing_.size() == 1)
            writeNext();
    }

private:
    using Clock = std::chrono::steady_clock;

    // Waits for the next request's first byte, unless it came with the last.
    void read()
    {
        // A Beast parser serves one message only, so each request gets a new one, and the limits
        // must be set again.
        parser_.emplace();
        parser_->body_limit(shared_->limits.maxBody);
        parser_->header_limit(static_cast<std::uint32_t>(shared_->limits.maxHeader));
        // Bytes of a pipelined request were read along with the one before; waiting for a first
        // byte now could wait for one that has already come.
        if (buffer_.size() > 0)
            return readHeader();
        lowest().expires_after(shared_->limits.firstByte);
        // A plain read, not a header read, so that the arrival of the first byte can be seen and
        // the deadline changed from firstByte to header.
        stream_.async_read_some(
            buffer_.prepare(kFirstRead),
            [self = this->shared_from_this()](beast::error_code error, std::size_t length) {
                if (error)
                    return self->received(error);
                self->buffer_.commit(length);
                self->readHeader();
            });
    }

    void readHeader()
    {
        // Both later deadlines count from this moment, not from the step before: with the defaults
        // a header that takes 4 of its 5 seconds leaves 11 of the 15 for the body.
        started_ = Clock::now();
        lowest().expires_at(started_ + shared_->limits.header);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                if (error)
                    return self->received(error);
                self->headerRead();
            });
    }

    void headerRead()
    {
        const auto &request = parser_->get();
        const bool get = request.method() == http::verb::get && shared_->upgrade;
        // The connection is kept only when nothing of the request is left unread; the rest of a
        // body would otherwise be parsed as the next request.
        if (request.method() != http::verb::post && !get)
            return answer(plain(http::status::method_not_allowed, "SOAP requests use POST\n"),
                          request.keep_alive() && parser_->is_done());
        if (parser_->is_done())
            return received({});
        if (!beast::iequals(request[http::field::expect], "100-continue"))
            return readBody();
        // The client waits for this before it sends the body.
        lowest().expires_at(started_ + shared_->limits.request);
        boost::asio::async_write(
            stream_, boost::asio::buffer(kContinue),
            [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                if (error)
                    return self->close();
                self->readBody();
            });
    }

    void readBody()
    {
        lowest().expires_at(started_ + shared_->limits.request);
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                             self->received(error);
                         });
    }

    void received(beast::error_code error)
    {
        // These get no answer: the client left between requests, a deadline passed (Beast has then
        // closed the socket), the operation was cancelled, or the server is closing.
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
#if PTZONVIF_TLS
            error == boost::asio::ssl::error::stream_truncated ||
#endif
            error == boost::asio::error::operation_aborted || shared_->closed)
            return close();
        if (error == http::error::body_limit) {
            shared_->log("refused a request from " + peer_ + ": body over " +
                         std::to_string(shared_->limits.maxBody) + " bytes");
            return answer(plain(http::status::payload_too_large, "request body too large\n"),
                          false);
        }
        if (error == http::error::header_limit)
            return answer(
                plain(http::status::request_header_fields_too_large, "request header too large\n"),
                false);
        if (error) {
            if (error != boost::asio::error::eof && error != boost::asio::error::connection_reset)
                answer(plain(http::status::bad_request, "malformed HTTP request\n"), false);
            else
                close();
            return;
        }
        const auto &request = parser_->get();
        // The views point into parser_ and are good only until the next read() replaces it; a
        // handler that needs the text later must copy it. A header field that is absent gives an
        // empty view.
        const HttpRequestView seen{view(request.target()),
                                   request.body(),
                                   view(request[http::field::host]),
                                   peer_,
                                   view(request.method_string()),
                                   view(request[http::field::authorization]),
                                   view(request[http::field::origin]),
                                   view(request[http::field::content_type])};
        HttpReply reply;
        try {
            if (shared_->upgrade && websocket::is_upgrade(request)) {
                UpgradeAnswer upgrade = shared_->upgrade(seen);
                if (upgrade.listener)
                    return accept(std::move(upgrade.listener));
                reply = std::move(upgrade.refusal);
            } else {
                reply = shared_->handler(seen);
            }
        } catch (const std::exception &e) {
            shared_->log(std::string("request from ") + peer_ + " failed: " + e.what());
            return answer(plain(http::status::internal_server_error, "internal error\n"), false);
        }
        http::response<http::string_body> response{static_cast<http::status>(reply.status),
                                                   request.version()};
        response.set(http::field::server, "ptzonvif");
        response.set(http::field::content_type, reply.contentType.empty()
                                                    ? "application/soap+xml; charset=utf-8"
                                                    : reply.contentType);
        for (const auto &[name, value] : reply.headers)
            response.set(name, value);
        response.body() = std::move(reply.body);
        answer(std::move(response), request.keep_alive());
    }

    // The WebSocket handshake on this connection, then its messages to the
    // listener. The connection's deadlines give way to the socket's own: a
    // handshake in time, and an idle socket pinged and closed when the ping
    // goes unanswered.
    void accept(std::shared_ptr<SocketListener> listener)
    {
        listener_ = std::move(listener);
        // The stream's own timer must be off, or the request's deadline would still run and close
        // the open WebSocket.
        lowest().expires_never();
        socket_.emplace(stream_);
        websocket::stream_base::timeout timeout =
            websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeout.handshake_timeout = shared_->limits.header;
        // The suggested server settings turn keep-alive pings on, and Beast pings at half the idle
        // time: after about 10 silent seconds a ping goes out, and after 20 the socket is closed.
        timeout.idle_timeout = kSocketIdle;
        socket_->set_option(timeout);
        socket_->read_message_max(kMaxMessage);
        socket_->set_option(websocket::stream_base::decorator(
            [](websocket::response_type &r) { r.set(http::field::server, "ptzonvif"); }));
        // The request has been read already, so it is handed over; otherwise Beast would wait for
        // a second one.
        socket_->async_accept(parser_->get(),
                              [self = this->shared_from_this()](beast::error_code error) {
                                  if (error)
                                      return self->close();
                                  // The listener gets a weak link, so holding it does not keep the
                                  // connection or its place alive. Reading starts after opened(),
                                  // so no message comes before it.
                                  self->listener_->opened(self);
                                  self->readMessage();
                              });
    }

    void readMessage()
    {
        incoming_.clear();
        socket_->async_read(
            incoming_, [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                if (error || !self->listener_)
                    return self->close();
                if (!self->socket_->got_text())
                    return self->close(); // the page speaks text only
                const auto data = self->incoming_.cdata();
                // The view is into incoming_, which the next read clears, so the listener must
                // copy what it keeps.
                self->listener_->received(
                    std::string_view(static_cast<const char *>(data.data()), data.size()));
                // received() may have closed the socket through its link; then no new read is
                // started and the connection can end.
                if (self->listener_)
                    self->readMessage();
            });
    }

    void writeNext()
    {
        socket_->text(true);
        socket_->async_write(
            boost::asio::buffer(outgoing_.front()),
            [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                if (error)
                    return self->close();
                self->outgoing_.pop_front();
                if (!self->outgoing_.empty() && !self->closing_)
                    self->writeNext();
            });
    }

    // Tells the listener once that its socket is gone.
    void socketEnded()
    {
        closing_ = true;
        outgoing_.clear();
        // Moving empties listener_ before the call, so a close() from inside closed() finds
        // nothing and the listener is not told twice. On a connection without a WebSocket this
        // does nothing.
        if (auto listener = std::move(listener_))
            listener->closed();
    }

    static http::response<http::string_body> plain(http::status status, std::string text)
    {
        http::response<http::string_body> response{status, 11};
        response.set(http::field::server, "ptzonvif");
        response.set(http::field::content_type, "text/plain");
        if (status == http::status::method_not_allowed)
            response.set(http::field::allow, "POST");
        response.body() = std::move(text);
        return response;
    }

    void answer(http::response<http::string_body> response, bool keepAlive)
    {
        response.keep_alive(keepAlive && !shared_->closed);
        response.prepare_payload();
        // async_write only refers to the message, so it is kept in a member until the handler
        // resets it.
        response_ = std::make_shared<http::response<http::string_body>>(std::move(response));
        lowest().expires_after(shared_->limits.request);
        http::async_write(stream_, *response_,
                          [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                              const bool again = !error && self->response_->keep_alive();
                              self->response_.reset();
                              if (again)
                                  self->read();
                              else
                                  self->close();
                          });
    }

    beast::tcp_stream &lowest() { return beast::get_lowest_layer(stream_); }

    static constexpr std::size_t kFirstRead = 4096;
    static constexpr std::size_t kMaxQueued = 64;    // messages waiting for a slow socket
    static constexpr std::size_t kMaxMessage = 4096; // what a page may send in one message
    static constexpr std::chrono::seconds kSocketIdle{20};
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

    std::shared_ptr<HttpServer::Shared> shared_;
    Stream stream_;
    boost::asio::ip::address address_;
    std::string peer_;
    Clock::time_point started_; // the current request's first byte
    // The size is a ceiling on what is buffered at once, not on the body: that moves into the
    // parser's string as it comes, up to maxBody.
    beast::flat_buffer buffer_{16 * 1024};
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<http::response<http::string_body>> response_;
    std::optional<websocket::stream<Stream &>> socket_;
    std::shared_ptr<SocketListener> listener_;
    beast::flat_buffer incoming_;
    std::deque<std::string> outgoing_;
    bool closing_ = false;
};

HttpServer::HttpServer(boost::asio::io_context &io, const tcp::endpoint &endpoint,
                       HttpLimits limits, Handler handler, Log log)
    : shared_(std::make_shared<Shared>(Shared {
          .io = io, .acceptor = tcp::acceptor(io), .limits = limits, .handler = std::move(handler),
          .upgrade = {},
#if PTZONVIF_TLS
          .tls = nullptr,
#endif
          .log = std::move(log), .open = {}, .perPeer = {}, .closed = false
      }))
{
    tcp::acceptor &acceptor = shared_->acceptor;
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    // Only queues the accept: it completes when the io_context runs, so handlers and TLS set
    // before that apply from the first connection.
    acceptNext(shared_);
}

HttpServer::~HttpServer() { close(); }

void HttpServer::setHandler(Handler handler) { shared_->handler = std::move(handler); }

void HttpServer::serveGet(UpgradeHandler upgrade) { shared_->upgrade = std::move(upgrade); }

#if PTZONVIF_TLS
void HttpServer::serveTls(boost::asio::ssl::context &tls) { shared_->tls = &tls; }
#endif

tcp::endpoint HttpServer::localEndpoint() const { return shared_->acceptor.local_endpoint(); }

void HttpServer::close()
{
    if (shared_->closed)
        return;
    shared_->closed = true;
    beast::error_code ignored;
    shared_->acceptor.close(ignored);
    // Walks a copy, as connections erase themselves from the set itself.
    const std::set<Connection *> open = shared_->open;
    for (Connection *connection : open)
        connection->close();
}

void HttpServer::acceptNext(const std::shared_ptr<Shared> &shared)
{
    // The handler captures Shared and not the server, so it can still run after the server object
    // is gone; closed then tells it to stop.
    shared->acceptor.async_accept([shared](beast::error_code error, tcp::socket socket) {
        if (shared->closed || error == boost::asio::error::operation_aborted)
            return;
        if (!error) {
            beast::error_code ignored;
            const auto remote = socket.remote_endpoint(ignored);
            std::string peer = remote.address().to_string() + ":" + std::to_string(remote.port());
            const auto fromPeer = shared->perPeer.find(remote.address());
            // The counts do not yet include this socket: with the defaults the 17th connection is
            // refused, and so is the 5th from one address.
            if (shared->open.size() >= shared->limits.maxConnections) {
                shared->log("refused a connection from " + peer + ": " +
                            std::to_string(shared->limits.maxConnections) + " connections open");
                socket.close(ignored);
            } else if (fromPeer != shared->perPeer.end() &&
                       fromPeer->second >= shared->limits.maxPerPeer) {
                shared->log("refused a connection from " + peer + ": " +
                            std::to_string(shared->limits.maxPerPeer) +
                            " connections open from that address");
                socket.close(ignored);
            } else {
#if PTZONVIF_TLS
                if (shared->tls)
                    std::make_shared<StreamConnection<beast::ssl_stream<beast::tcp_stream>>>(
                        shared, std::move(socket), remote.address(), std::move(peer), *shared->tls)
                        ->start();
                else
#endif
                    std::make_shared<StreamConnection<beast::tcp_stream>>(
                        shared, std::move(socket), remote.address(), std::move(peer))
                        ->start();
            }
        }
        acceptNext(shared);
    });
}

} // namespace ptzonvif
