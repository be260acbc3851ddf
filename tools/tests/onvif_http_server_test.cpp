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
        HttpLimits{1024, 1024, 2, std::chrono::seconds(1)},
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

    tcp::socket connect()
    {
        tcp::socket socket(io);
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
    EXPECT_TRUE(closedByServer(third)); // two are open already
    // A client that starts a request and never finishes it is closed after
    // the idle time, freeing its place.
    boost::asio::write(first, boost::asio::buffer(std::string("POST / HTTP/1.1\r\nHost: x\r\n")));
    EXPECT_TRUE(closedByServer(first));
    EXPECT_TRUE(closedByServer(second));
    tcp::socket fourth = connect();
    EXPECT_EQ(exchange(fourth, http::verb::post, "4").result_int(), 200u);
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
