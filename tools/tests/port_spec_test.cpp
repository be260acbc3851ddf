// The port syntax of --port and --listen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port_error.h"
#include "port_spec.h"

namespace ptztools {
namespace {

using Kind = PortSpec::Kind;

struct GoodCase {
    std::string text;
    PortSpec spec;
};

TEST(PortSpec, ReadsDevicesTcpAndRfc2217)
{
    const std::vector<GoodCase> cases{
        {"/dev/ttyUSB0", {Kind::Device, "/dev/ttyUSB0", "", 0}},
        {"COM3", {Kind::Device, "COM3", "", 0}},
        // Device names with colons are devices, not hosts.
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0",
         {Kind::Device, "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", "", 0}},
        {"./tcp:odd", {Kind::Device, "./tcp:odd", "", 0}},
        {"tcp:192.168.1.20:4001", {Kind::Tcp, "", "192.168.1.20", 4001}},
        {"tcp:server.local:1", {Kind::Tcp, "", "server.local", 1}},
        {"rfc2217:localhost:65535", {Kind::Rfc2217, "", "localhost", 65535}},
        {"tcp:[::1]:2000", {Kind::Tcp, "", "::1", 2000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const PortSpec spec = parsePortSpec(c.text);
        EXPECT_EQ(spec, c.spec);
        EXPECT_EQ(spec.text(), c.text);
    }
}

struct BadCase {
    std::string text;
    std::string message;
};

TEST(PortSpec, SaysWhatIsWrongWithABadPort)
{
    const std::vector<BadCase> cases{
        {"", "port \"\": empty"},
        {"tcp:host", "port \"tcp:host\": expected HOST:PORT, such as tcp:192.168.1.20:4001"},
        {"tcp::4001", "port \"tcp::4001\": the host is missing"},
        {"tcp:host:", "port \"tcp:host:\": the TCP port must be a number from 1 to 65535"},
        {"tcp:host:0", "port \"tcp:host:0\": the TCP port must be a number from 1 to 65535"},
        {"tcp:host:65536",
         "port \"tcp:host:65536\": the TCP port must be a number from 1 to 65535"},
        {"rfc2217:host:40x", "port \"rfc2217:host:40x\": the TCP port must be a number from 1 to "
                             "65535"},
        {"tcp:::1:2000", "port \"tcp:::1:2000\": an IPv6 address goes in brackets, such as "
                         "[::1]:4001"},
        {"tcp:[::1:2000", "port \"tcp:[::1:2000\": an IPv6 address needs its closing ]"},
        {"tcp:[::1]2000", "port \"tcp:[::1]2000\": expected :PORT after the address in brackets"},
    };
    for (const auto &c : cases) {
        try {
            parsePortSpec(c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const PortError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(PortSpec, AListeningAddressMayAskForAnyFreePort)
{
    EXPECT_EQ(parseListenSpec("tcp:127.0.0.1:0"), (PortSpec{Kind::Tcp, "", "127.0.0.1", 0}));
    EXPECT_THROW(parseListenSpec("/dev/ttyS0"), PortError);
    EXPECT_THROW(parseListenSpec("rfc2217:127.0.0.1:4000"), PortError);
    EXPECT_THROW(parsePortSpec("tcp:127.0.0.1:0"), PortError) << "a host connects to a real port";
}

// ptzmon --listen and ptzonvif --listen read the same text: each takes the
// other's form, with or without tcp: in front.
TEST(PortSpec, EveryToolListensOnTheSameSyntax)
{
    const std::vector<GoodCase> good{
        {"127.0.0.1:8080", {Kind::Tcp, "", "127.0.0.1", 8080}},
        {"tcp:127.0.0.1:8080", {Kind::Tcp, "", "127.0.0.1", 8080}},
        {"[::1]:0", {Kind::Tcp, "", "::1", 0}},
        {"tcp:[::]:4001", {Kind::Tcp, "", "::", 4001}},
        {"localhost:4001", {Kind::Tcp, "", "localhost", 4001}},
        {"0.0.0.0:80", {Kind::Tcp, "", "0.0.0.0", 80}},
    };
    for (const auto &c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseListenSpec(c.text), c.spec);
    }
    EXPECT_EQ(listenEndpoint(parseListenSpec("localhost:4001")),
              asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 4001));
    EXPECT_EQ(listenEndpoint(parseListenSpec("[::1]:5")),
              asio::ip::tcp::endpoint(asio::ip::make_address("::1"), 5));

    const std::vector<BadCase> bad{
        {"", "listen address \"\": empty"},
        {"8080", "listen address \"8080\": expected HOST:PORT, such as 127.0.0.1:4001"},
        {"example.com:80",
         "listen address \"example.com:80\": \"example.com\" is not an IP address (give one, "
         "or localhost)"},
        {"127.0.0.1:99999", "listen address \"127.0.0.1:99999\": \"99999\" is not a port number "
                            "from 0 (any free port) to 65535"},
        {"::1:80", "listen address \"::1:80\": an IPv6 address goes in brackets, such as "
                   "[::1]:4001"},
    };
    for (const auto &c : bad) {
        try {
            parseListenSpec(c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const PortError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

} // namespace
} // namespace ptztools
