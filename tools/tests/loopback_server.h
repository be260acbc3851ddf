// A serial device server on loopback for the tests of a raw TCP line: it
// listens, takes one connection, and can go away and come back on the same
// port, as a server does when it restarts. While it is away the port stays
// bound, without listening: a connection is refused, and no other socket on
// the machine can take the port in the meantime.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "asio.h"

namespace ptztools::testing {

class LoopbackServer {
public:
    using tcp = asio::ip::tcp;

    // `io` is run by the waits below, for whatever else is on it too.
    explicit LoopbackServer(asio::io_context &io) : io_(io)
    {
        acceptor_.emplace(bound(0));
        port_ = acceptor_->local_endpoint().port();
        acceptor_->listen();
    }
    unsigned short port() const { return port_; }

    // Takes the next connection, waiting up to a minute.
    bool accept()
    {
        line_.emplace(io_);
        bool done = false;
        acceptor_->async_accept(*line_, [&](boost::system::error_code ec) { done = !ec; });
        run([&] { return done; });
        return done;
    }
    // Closes the connection and listens no more.
    void goAway()
    {
        held_.emplace(bound(port_));
        acceptor_.reset();
        line_.reset();
    }
    // Listens again on the same port.
    void comeBack()
    {
        acceptor_.emplace(bound(port_));
        acceptor_->listen();
        held_.reset();
    }

    // The next `n` bytes from the connection; nothing when it ends first or
    // after a minute.
    std::optional<std::string> read(std::size_t n)
    {
        while (pending_.size() < n)
            if (!readSome())
                return std::nullopt;
        std::string out = pending_.substr(0, n);
        pending_.erase(0, n);
        return out;
    }
    // The next telegram (up to its ETX); nothing when the connection ends
    // first or after a minute.
    std::optional<std::string> telegram()
    {
        for (;;) {
            const auto etx = pending_.find('\x03');
            if (etx != std::string::npos) {
                std::string t = pending_.substr(0, etx + 1);
                pending_.erase(0, etx + 1);
                return t;
            }
            if (!readSome())
                return std::nullopt;
        }
    }
    void write(const std::string &bytes) { asio::write(*line_, asio::buffer(bytes)); }

    // Runs the loop until `done` holds, at most a minute (a loaded machine).
    template <class Done> bool run(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            io_.restart();
            io_.run_for(std::chrono::milliseconds(20));
        }
        return done();
    }

private:
    // A socket on the port that others may share (this server's own
    // sockets only: the same user, SO_REUSEPORT on each). Not handed to a
    // program the test starts, which would keep the port listening.
    tcp::acceptor bound(unsigned short port)
    {
        tcp::acceptor a(io_);
        a.open(tcp::v4());
        ::fcntl(a.native_handle(), F_SETFD, FD_CLOEXEC);
        a.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>(true));
        a.bind({asio::ip::make_address("127.0.0.1"), port});
        return a;
    }

    bool readSome()
    {
        bool done = false, failed = false;
        std::array<char, 256> buffer{};
        line_->async_read_some(asio::buffer(buffer),
                               [&](boost::system::error_code ec, std::size_t n) {
                                   done = true;
                                   failed = static_cast<bool>(ec);
                                   pending_.append(buffer.data(), n);
                               });
        if (!run([&] { return done; })) {
            line_->cancel();
            run([&] { return done; });
        }
        return !failed && done;
    }

    asio::io_context &io_;
    std::optional<tcp::acceptor> acceptor_, held_;
    std::optional<tcp::socket> line_;
    unsigned short port_ = 0;
    std::string pending_;
};

} // namespace ptztools::testing
