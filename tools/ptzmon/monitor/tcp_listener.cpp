#include "tcp_listener.h"

#include "port_error.h"

namespace ptztools {

bool isLoopback(const std::string &host)
{
    if (host == "localhost")
        return true;
    boost::system::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    return !ec && address.is_loopback();
}

TcpListener::TcpListener(asio::io_context &io, const PortSpec &where) : io_(io), acceptor_(io)
{
    boost::system::error_code ec;
    const asio::ip::tcp::endpoint endpoint = listenEndpoint(where);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor_.bind(endpoint, ec);
    if (!ec)
        acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw PortError(where.text() + ": cannot listen: " + ec.message());
    const auto bound = acceptor_.local_endpoint();
    const std::string host = bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                                     : bound.address().to_string();
    name_ = "tcp:" + host + ":" + std::to_string(bound.port());
}

void TcpListener::start(Handlers handlers)
{
    handlers_ = std::move(handlers);
    acceptNext();
}

void TcpListener::stop()
{
    handlers_ = {};
    boost::system::error_code ignored;
    acceptor_.cancel(ignored);
    if (current_)
        current_->stop();
}

void TcpListener::acceptNext()
{
    acceptor_.async_accept(
        [this, alive = guard_.token()](boost::system::error_code ec, asio::ip::tcp::socket socket) {
            if (alive.expired() || !handlers_.ended || ec == asio::error::operation_aborted)
                return;
            if (ec) {
                auto ended = std::move(handlers_.ended);
                handlers_ = {};
                ended(name_ + ": cannot accept a connection: " + ec.message());
                return;
            }
            boost::system::error_code peerError;
            const auto peer = socket.remote_endpoint(peerError);
            const std::string who =
                peerError ? std::string("a host")
                          : peer.address().to_string() + ":" + std::to_string(peer.port());
            current_ = std::make_unique<TcpTransport>(std::move(socket), name_);
            if (connection_)
                connection_("host " + who + " connected", true);
            current_->start({[this](std::string_view bytes) {
                                 if (handlers_.received)
                                     handlers_.received(bytes);
                             },
                             [this, who](const std::optional<std::string> &) {
                                 if (connection_)
                                     connection_("host " + who + " disconnected", false);
                                 // The transport is done; it goes once this handler has run.
                                 asio::post(io_, [this, alive = guard_.token()] {
                                     if (alive.expired())
                                         return;
                                     current_.reset();
                                     if (handlers_.ended)
                                         acceptNext();
                                 });
                             }});
        });
}

} // namespace ptztools
