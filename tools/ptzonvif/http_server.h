// The gateway's HTTP/1.1 server on Boost.Beast: POST requests only, bodies
// up to a limit, a bounded number of connections, each closed after a time
// without a complete request. One handler answers every request; it runs on
// the event loop's thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "asio.h"
#include "onvif_device.h"

namespace ptzonvif {

struct HttpLimits {
    std::size_t maxBody = 64 * 1024;
    std::size_t maxHeader = 8 * 1024;
    std::size_t maxConnections = 16;
    std::chrono::seconds idle{15}; // to read one whole request
};

struct HttpRequestView {
    std::string_view target;
    std::string_view body;
    std::string_view host;
    std::string peer;
};

class HttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequestView &)>;
    using Log = std::function<void(const std::string &)>;

    // Binds and listens at once; throws boost::system::system_error.
    HttpServer(boost::asio::io_context &io, const boost::asio::ip::tcp::endpoint &endpoint,
               HttpLimits limits, Handler handler, Log log);
    ~HttpServer();

    void setHandler(Handler handler);
    boost::asio::ip::tcp::endpoint localEndpoint() const;
    // Stops accepting and closes every connection.
    void close();

    struct Shared; // what the connections share with the server

private:
    static void acceptNext(const std::shared_ptr<Shared> &shared);

    std::shared_ptr<Shared> shared_;
};

} // namespace ptzonvif
