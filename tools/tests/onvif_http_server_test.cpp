// The gateway's HTTP server and its limits, on loopback with small limits.
#include <gtest/gtest.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <thread>

#include "http_server.h"

namespace ptzonvif {
namespace {

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using namespace std::chrono_literals;

struct OnvifHttpServer : ::testing::Test {
    boost::asio::io_context io;
    std::vector<std::string> log;
    HttpServer server{
        io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0),
        HttpLimits{.maxBody = 1024,
                   .maxHeader = 1024,
                   .maxConnections = 3,
                   .maxPerPeer = 2,
                   // Long enough for the exchanges under valgrind.
                   .firstByte = 2s,
                   .header = 2s,
                   // Longer than closedByServer waits: a connection closed
                   // there was closed by the deadline under test.
                   .request = 60s},
        [](const HttpRequestView &r) {
            return HttpReply{200, std::string(r.target) + " " + std::to_string(r.body.size())};
        },
        [this](const std::string &line) { log.push_back(line); }};
    std::thread loop;

    void SetUp() override
    {
        loop = std::thread([this] { io.run(); });
    }
    void TearDown() override
    {
        boost::asio::post(io, [this] {
            server.close();
            io.stop();
        });
        loop.join();
    }

    // A connection from this loopback address (every 127.x.y.z is one).
    tcp::socket connect(const char *from = "127.0.0.1")
    {
        tcp::socket socket(io);
        socket.open(tcp::v4());
        socket.bind(tcp::endpoint(boost::asio::ip::make_address(from), 0));
        socket.connect(server.localEndpoint());
        return socket;
    }

    static http::response<http::string_body> exchange(tcp::socket &socket, http::verb verb,
                                                      std::string body)
    {
        http::request<http::string_body> request{verb, "/onvif/ptz_service", 11};
        request.set(http::field::host, "127.0.0.1");
        request.body() = std::move(body);
        request.prepare_payload();
        http::write(socket, request);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(socket, buffer, response);
        return response;
    }

    // The status of the one answer to these bytes on a new connection.
    unsigned exchangeRaw(const std::string &bytes)
    {
        tcp::socket socket = connect("127.0.0.4");
        boost::asio::write(socket, boost::asio::buffer(bytes));
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(socket, buffer, response);
        return response.result_int();
    }

    // True when the server closes the connection within a generous time.
    static bool closedByServer(tcp::socket &socket)
    {
        socket.non_blocking(false);
        timeval tv{20, 0};
        setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char byte;
        boost::system::error_code error;
        const std::size_t got = socket.read_some(boost::asio::buffer(&byte, 1), error);
        return got == 0 &&
               (error == boost::asio::error::eof || error == boost::asio::error::connection_reset);
    }
};

TEST_F(OnvifHttpServer, AnswersPostsRefusesOtherMethodsAndBodiesOverTheLimit)
{
    tcp::socket socket = connect();
    const auto ok = exchange(socket, http::verb::post, std::string(1024, 'x'));
    EXPECT_EQ(ok.result_int(), 200u);
    EXPECT_EQ(ok.body(), "/onvif/ptz_service 1024");
    const auto get = exchange(socket, http::verb::get, "");
    EXPECT_EQ(get.result_int(), 405u);
    // Keep-alive went on so far; the body one byte over the limit ends it.
    const auto big = exchange(socket, http::verb::post, std::string(1025, 'x'));
    EXPECT_EQ(big.result_int(), 413u);
    EXPECT_TRUE(closedByServer(socket));
    // And the server goes on serving.
    tcp::socket next = connect();
    EXPECT_EQ(exchange(next, http::verb::post, "<a/>").result_int(), 200u);
}

TEST_F(OnvifHttpServer, BoundsConnectionsInNumberAndIdleTime)
{
    tcp::socket first = connect();
    tcp::socket second = connect();
    EXPECT_EQ(exchange(first, http::verb::post, "1").result_int(), 200u);
    EXPECT_EQ(exchange(second, http::verb::post, "2").result_int(), 200u);
    tcp::socket third = connect();
    EXPECT_TRUE(closedByServer(third)); // two are open already from that address
    // Another address still gets in, up to the total.
    tcp::socket other = connect("127.0.0.2");
    EXPECT_EQ(exchange(other, http::verb::post, "o").result_int(), 200u);
    tcp::socket overTotal = connect("127.0.0.3");
    EXPECT_TRUE(closedByServer(overTotal)); // three are open in all
    ASSERT_GE(log.size(), 2u);
    EXPECT_NE(log[0].find("2 connections open from that address"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("3 connections open"), std::string::npos) << log[1];
    // A client that starts a request and never finishes its header is
    // closed at the header's deadline, one that sends nothing more at the
    // first byte's, long before the request's: their places are free again.
    boost::asio::write(first, boost::asio::buffer(std::string("POST / HTTP/1.1\r\nHost: x\r\n")));
    EXPECT_TRUE(closedByServer(first));
    EXPECT_TRUE(closedByServer(second));
    EXPECT_TRUE(closedByServer(other));
    tcp::socket fourth = connect();
    EXPECT_EQ(exchange(fourth, http::verb::post, "4").result_int(), 200u);
}

TEST_F(OnvifHttpServer, AHeaderSentByteByByteMeetsItsDeadline)
{
    // Each byte in time for the first byte's deadline, the whole header
    // never: the header's deadline counts from its first byte.
    tcp::socket slow = connect();
    const std::string header = "POST /onvif/ptz_service HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    boost::system::error_code error;
    for (std::size_t i = 0; i < 100 && !error; ++i) { // 5 s of bytes
        boost::asio::write(slow, boost::asio::buffer(i < header.size() ? header.substr(i, 1) : "a"),
                           error);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(error || closedByServer(slow));
}

TEST_F(OnvifHttpServer, AnswersExpectContinueBeforeTheBody)
{
    tcp::socket socket = connect();
    boost::asio::write(socket, boost::asio::buffer(std::string(
                                   "POST /onvif/ptz_service HTTP/1.1\r\nHost: x\r\n"
                                   "Content-Length: 4\r\nExpect: 100-Continue\r\n\r\n")));
    // The interim answer comes with no body sent.
    boost::beast::flat_buffer buffer;
    http::response_parser<http::empty_body> interim;
    http::read_header(socket, buffer, interim);
    EXPECT_EQ(interim.get().result(), http::status::continue_);
    boost::asio::write(socket, boost::asio::buffer(std::string("<a/>")));
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    EXPECT_EQ(response.result_int(), 200u);
    EXPECT_EQ(response.body(), "/onvif/ptz_service 4");
    // A body over the limit gets its refusal instead, and no invitation.
    EXPECT_EQ(exchangeRaw("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 2000\r\n"
                          "Expect: 100-continue\r\n\r\n"),
              413u);
}

TEST_F(OnvifHttpServer, MalformedHttpGetsABadRequest)
{
    tcp::socket socket = connect();
    boost::asio::write(socket, boost::asio::buffer(std::string("POST / HTTP/1.1\r\nContent-Length: "
                                                               "zz\r\n\r\n")));
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    EXPECT_EQ(response.result_int(), 400u);
}

} // namespace
} // namespace ptzonvif
