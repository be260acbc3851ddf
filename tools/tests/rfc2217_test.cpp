// The RFC 2217 client: the byte sequences of RFC 854/855 and RFC 2217 for
// the line settings, the data framing and the option negotiation; then the
// transport against a small server on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asio.h"
#include "port_error.h"
#include "rfc2217_codec.h"
#include "rfc2217_transport.h"
#include "tcp_transport.h"

namespace ptztools {
namespace {

using namespace std::string_literals;

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

const LineSettings k9600 = parseLineSettings("9600,8N1");

// IAC SB COM-PORT-OPTION ... IAC SE for 9600 baud (0x00002580), 8 data bits,
// no parity (1), one stop bit (1), no flow control (1).
const std::string kSettings9600 =
    bytes({255, 250, 44, 1, 0x00, 0x00, 0x25, 0x80, 255, 240}) +
    bytes({255, 250, 44, 2, 8, 255, 240}) + bytes({255, 250, 44, 3, 1, 255, 240}) +
    bytes({255, 250, 44, 4, 1, 255, 240}) + bytes({255, 250, 44, 5, 1, 255, 240});

// The server's answers: each command plus 100, with the value it set.
const std::string kAnswers9600 =
    bytes({255, 250, 44, 101, 0x00, 0x00, 0x25, 0x80, 255, 240}) +
    bytes({255, 250, 44, 102, 8, 255, 240}) + bytes({255, 250, 44, 103, 1, 255, 240}) +
    bytes({255, 250, 44, 104, 1, 255, 240}) + bytes({255, 250, 44, 105, 1, 255, 240});

TEST(Rfc2217Codec, TheLineSettingsAndTheDataAreFramedAsTheRfcSays)
{
    EXPECT_EQ(telnet::lineSettingsCommands(k9600), kSettings9600);
    EXPECT_EQ(telnet::lineSettingsCommands(parseLineSettings("19200,7E2")),
              bytes({255, 250, 44, 1, 0x00, 0x00, 0x4B, 0x00, 255, 240}) +
                  bytes({255, 250, 44, 2, 7, 255, 240}) + bytes({255, 250, 44, 3, 3, 255, 240}) +
                  bytes({255, 250, 44, 4, 2, 255, 240}) + bytes({255, 250, 44, 5, 1, 255, 240}));
    // 0xFF is doubled in data and inside a subnegotiation's value.
    EXPECT_EQ(telnet::escapeData("\x02"
                                 "AD\xFF\x03"s),
              "\x02"
              "AD\xFF\xFF\x03"s);
    EXPECT_EQ(telnet::escapeData("\xFF\xFF"s), "\xFF\xFF\xFF\xFF"s);
    EXPECT_EQ(telnet::comPortCommand(1, bytes({0, 1, 0xFF, 0})),
              bytes({255, 250, 44, 1, 0, 1, 255, 255, 0, 255, 240}));
}

struct NegotiationCase {
    const char *what;
    std::string fromServer;
    std::string reply;
};

TEST(Rfc2217Codec, AnswersTheServersNegotiationWithoutLoops)
{
    const std::vector<NegotiationCase> cases{
        // Agreeing to what the client asked for needs no answer, except that
        // the line settings follow the server's agreement to the option.
        {"DO COM-PORT-OPTION", bytes({255, 253, 44}), kSettings9600},
        {"DO BINARY, asked for", bytes({255, 253, 0}), ""},
        {"WILL BINARY, asked for", bytes({255, 251, 0}), ""},
        {"WILL SUPPRESS-GO-AHEAD", bytes({255, 251, 3}), bytes({255, 253, 3})},
        {"WILL SUPPRESS-GO-AHEAD twice", bytes({255, 251, 3, 255, 251, 3}), bytes({255, 253, 3})},
        {"WILL ECHO", bytes({255, 251, 1}), bytes({255, 254, 1})},
        {"DO ECHO", bytes({255, 253, 1}), bytes({255, 252, 1})},
        {"DO TERMINAL-TYPE", bytes({255, 253, 24}), bytes({255, 252, 24})},
        {"DONT of an option never on", bytes({255, 254, 24}), ""},
        {"WONT of an option never on", bytes({255, 252, 24}), ""},
        {"DO COM-PORT-OPTION twice", bytes({255, 253, 44, 255, 253, 44}), kSettings9600},
        {"signature asked for", bytes({255, 250, 44, 100, 255, 240}),
         bytes({255, 250, 44, 0}) + "ptztools" + bytes({255, 240})},
        {"NOP and go-ahead", bytes({255, 241, 255, 249}), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        telnet::ComPortClient client(k9600);
        EXPECT_EQ(client.greeting(), bytes({255, 251, 44, 255, 251, 0, 255, 253, 0}));
        auto out = client.feed(c.fromServer);
        EXPECT_EQ(out.reply, c.reply);
        EXPECT_EQ(out.data, "");
    }
}

TEST(Rfc2217Codec, TakesTelnetOutOfTheDataAlsoAcrossReads)
{
    telnet::ComPortClient client(k9600);
    client.greeting();
    // Every split of one stream gives the same data and the same state.
    const std::string stream = "\x02"
                               "A"s +
                               bytes({255, 255}) + "B" + bytes({255, 253, 44}) + kAnswers9600 +
                               bytes({255, 250, 44, 107, 0x30, 255, 240}) + "\x03" +
                               bytes({255, 255});
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        SCOPED_TRACE(split);
        telnet::ComPortClient c(k9600);
        c.greeting();
        auto first = c.feed(std::string_view(stream).substr(0, split));
        auto second = c.feed(std::string_view(stream).substr(split));
        EXPECT_EQ(first.data + second.data, "\x02"
                                            "A\xFF"
                                            "B\x03\xFF"s);
        EXPECT_EQ(first.reply + second.reply, kSettings9600);
        ASSERT_TRUE(c.serverLine().complete());
        EXPECT_EQ(*c.serverLine().baud, 9600u);
        EXPECT_EQ(*c.serverLine().dataBits, 8);
        EXPECT_TRUE(c.comPortAccepted());
    }
    // Refused.
    auto out = client.feed(bytes({255, 254, 44}));
    EXPECT_TRUE(client.comPortRefused());
    EXPECT_EQ(out.reply, "");
}

// A serial device server on loopback that plays a part: what it says when
// a client connects, and what it answers once the line settings came.
class FakeServer {
public:
    FakeServer(asio::io_context &io, std::string opening, std::string answers)
        : acceptor_(io, {asio::ip::make_address("127.0.0.1"), 0}), socket_(io),
          opening_(std::move(opening)), answers_(std::move(answers))
    {
        acceptor_.async_accept(socket_, [this](boost::system::error_code ec) {
            if (ec)
                return;
            asio::write(socket_, asio::buffer(opening_));
            read();
        });
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    std::string received;

    void send(const std::string &text) { asio::write(socket_, asio::buffer(text)); }

private:
    void read()
    {
        socket_.async_read_some(
            asio::buffer(buffer_), [this](boost::system::error_code ec, std::size_t n) {
                if (ec)
                    return;
                received.append(buffer_.data(), n);
                if (!answered_ && received.find(kSettings9600) != std::string::npos) {
                    answered_ = true;
                    asio::write(socket_, asio::buffer(answers_));
                }
                read();
            });
    }

    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::socket socket_;
    std::string opening_, answers_;
    bool answered_ = false;
    std::array<char, 1024> buffer_{};
};

std::unique_ptr<Rfc2217Transport> connect(asio::io_context &io, FakeServer &server,
                                          std::chrono::milliseconds timeout = kNegotiationTimeout)
{
    const std::string name = "rfc2217:127.0.0.1:" + std::to_string(server.port());
    return std::make_unique<Rfc2217Transport>(io, connectTcp(io, "127.0.0.1", server.port(), name),
                                              name, k9600, timeout);
}

TEST(Rfc2217Transport, SetsTheLineThenSendsTheDataFramed)
{
    asio::io_context io;
    FakeServer server(io, bytes({255, 253, 44, 255, 251, 0, 255, 253, 0, 255, 251, 3}),
                      kAnswers9600 +
                          "\x02"
                          "cam"s +
                          bytes({255, 255}));
    auto port = connect(io, server);
    std::string heard;
    port->start({[&](std::string_view b) { heard += b; }, [](const auto &) {}});
    port->write("\x02"
                "AD01;\xFF\x03"s);
    io.restart();
    // Until the telegram's closing ETX has arrived (the settings carry 0x03
    // bytes of their own) and the server's bytes have come back; generous,
    // since the test may run under valgrind on a loaded machine.
    const std::string telegramEnd = "AD01;\xFF\xFF\x03"s;
    for (int i = 0;
         i < 1000 && (server.received.find(telegramEnd) == std::string::npos || heard.size() < 5);
         ++i)
        io.run_for(std::chrono::milliseconds(20));
    // The greeting, the settings once the server agreed to the option, the
    // answer to its offer to suppress go-ahead, then the data.
    EXPECT_EQ(server.received, bytes({255, 251, 44, 255, 251, 0, 255, 253, 0}) + kSettings9600 +
                                   bytes({255, 253, 3}) +
                                   "\x02"
                                   "AD01;\xFF\xFF\x03"s);
    EXPECT_EQ(heard, "\x02"
                     "cam\xFF"s);
}

// On a way out the server is asked to throw away what it has not put on
// its line yet (PURGE-DATA, its transmit buffer), so that the stops that
// follow are next on the line.
TEST(Rfc2217Transport, WhatTheServerHasNotSentIsPurgedOnRequest)
{
    asio::io_context io;
    FakeServer server(io, bytes({255, 253, 44, 255, 251, 0, 255, 253, 0, 255, 251, 3}),
                      kAnswers9600);
    auto port = connect(io, server);
    port->start({[](std::string_view) {}, [](const auto &) {}});
    const std::size_t before = server.received.size();
    port->discardUnsent();
    const std::string purge = bytes({255, 250, 44, 12, 2, 255, 240});
    io.restart();
    for (int i = 0; i < 1000 && server.received.find(purge, before) == std::string::npos; ++i)
        io.run_for(std::chrono::milliseconds(20));
    EXPECT_NE(server.received.find(purge, before), std::string::npos)
        << "the server heard no PURGE-DATA for its transmit buffer";
}

struct FailingServerCase {
    const char *what;
    std::string opening, answers;
    std::string message; // after "rfc2217:127.0.0.1:PORT: "
};

TEST(Rfc2217Transport, AServerThatWillNotSetTheLineGivesAClearError)
{
    const std::vector<FailingServerCase> cases{
        {"refuses the option", bytes({255, 254, 44}), "",
         "the server refuses the COM-port-control option of RFC 2217 (use tcp:HOST:PORT for a "
         "raw TCP port)"},
        {"sets another speed", bytes({255, 253, 44}),
         bytes({255, 250, 44, 101, 0x00, 0x00, 0x4B, 0x00, 255, 240}) + kAnswers9600.substr(10),
         "the server set the line to 19200,8N1 instead of 9600,8N1"},
        {"says nothing (a raw TCP port)", "", "",
         "the server did not confirm the line settings within 300 ms (is it an RFC 2217 port? "
         "for a raw TCP port use tcp:HOST:PORT)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        asio::io_context io;
        FakeServer server(io, c.opening, c.answers);
        try {
            connect(io, server, std::chrono::milliseconds(300));
            ADD_FAILURE() << "connected";
        } catch (const PortError &e) {
            EXPECT_EQ(std::string(e.what()),
                      "rfc2217:127.0.0.1:" + std::to_string(server.port()) + ": " + c.message);
        }
    }
}

TEST(TcpTransport, ANameThatGoesNowhereGivesAClearError)
{
    asio::io_context io;
    // A port nobody listens on: bound, then closed again.
    std::uint16_t port = 0;
    {
        asio::ip::tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
        port = a.local_endpoint().port();
    }
    try {
        connectTcp(io, "127.0.0.1", port, "tcp:127.0.0.1:" + std::to_string(port));
        ADD_FAILURE() << "connected";
    } catch (const PortError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "tcp:127.0.0.1:" + std::to_string(port) + ": cannot connect: Connection refused");
    }
}

} // namespace
} // namespace ptztools
