// The read loop every line on the event loop runs: a serial device, the
// controlling end of a pseudo-terminal, raw TCP and RFC 2217 all read
// whatever arrives, hand it on, and read again until the line ends or the
// owner stops them. What differs is only how a line's end is told and, for
// RFC 2217, what the bytes read mean (telnet framing and option replies).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "asio.h"
#include "stream_guard.h"
#include "transport.h"

namespace ptztools {

// What the line's bytes come to after a transport has taken its own out of
// them (RFC 2217: the telnet commands), and whether the line was lost on
// the way (an answer that could not be written).
struct ReadBytes {
    std::string data;
    std::optional<std::string> lost;
};

// `Stream` is any Boost.Asio stream with async_read_some and cancel: a
// serial_port, a tcp::socket, a posix::stream_descriptor.
template <class Stream> class ReadLoop {
public:
    // The message for a read error that ends the line, a complete one
    // ("tcp:host:4001: the connection was closed by the other end").
    using DescribeEnd = std::function<std::string(const boost::system::error_code &)>;
    // Turns what was read into the line's bytes; empty for a line whose
    // bytes are the line's as they are.
    using Filter = std::function<ReadBytes(std::string_view)>;

    ReadLoop(Stream &stream, DescribeEnd describeEnd, Filter filter = {})
        : stream_(stream), describeEnd_(std::move(describeEnd)), filter_(std::move(filter))
    {
    }
    ReadLoop(const ReadLoop &) = delete;
    ReadLoop &operator=(const ReadLoop &) = delete;

    // Starts reading. The handlers are called on the loop, `ended` once.
    void start(ByteStream::Handlers handlers)
    {
        handlers_ = std::move(handlers);
        readMore();
    }
    // No handler is called after this.
    void stop()
    {
        handlers_ = {};
        boost::system::error_code ignored;
        stream_.cancel(ignored);
    }
    // Hands bytes on as if they had just been read (bytes that came before
    // the loop started), later on the loop, unless it has stopped by then.
    void post(std::string bytes)
    {
        asio::post(stream_.get_executor(),
                   [this, alive = guard_.token(), bytes = std::move(bytes)] {
                       if (!alive.expired() && handlers_.received)
                           handlers_.received(bytes);
                   });
    }

private:
    void readMore()
    {
        stream_.async_read_some(
            asio::buffer(buffer_),
            [this, alive = guard_.token()](boost::system::error_code ec, std::size_t n) {
                if (alive.expired() || !handlers_.ended || ec == asio::error::operation_aborted)
                    return;
                if (ec)
                    return end(describeEnd_(ec));
                const std::string_view bytes(buffer_.data(), n);
                if (!filter_) {
                    handlers_.received(bytes);
                } else {
                    ReadBytes read = filter_(bytes);
                    if (!read.data.empty())
                        handlers_.received(read.data);
                    if (read.lost && handlers_.ended)
                        return end(*read.lost);
                }
                if (handlers_.ended) // the handler may have stopped the line
                    readMore();
            });
    }

    void end(const std::string &failure)
    {
        auto ended = std::move(handlers_.ended);
        handlers_ = {};
        ended(failure);
    }

    Stream &stream_;
    DescribeEnd describeEnd_;
    Filter filter_;
    ByteStream::Handlers handlers_;
    std::array<char, 1024> buffer_{};
    StreamGuard guard_;
};

} // namespace ptztools
