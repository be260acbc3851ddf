// A load generator for ptzonvif: starts the gateway on a pseudo-terminal
// (pinned to one core with --cpu), then
//  1. keeps N keep-alive connections busy with authenticated GetStatus
//     requests, each with a fresh nonce, for a number of seconds, and tells
//     the requests a second, the latency's median, 99th percentile and
//     maximum, and the share of its core the gateway used;
//  2. sends authenticated ContinuousMove requests one after another, each
//     changing the pan speed, and tells the time from the request's first
//     byte sent to the telegram's first byte on the line;
//  3. sends ContinuousMove requests with a 300 ms Timeout, whose stop the
//     gateway's deadline timer sends, and tells how late the stop's first
//     byte is on the line: alone, and while hostile 64 KiB requests (on
//     three connections) and discovery datagrams arrive back to back, none
//     with a credential.
//
//   onvif_load GATEWAY DRIVER [--clients 8] [--seconds 5] [--moves 1000] [--deadlines 50]
//              [--cpu N]
//
// scripts/bench_onvif.sh --load runs it; bench/README.md has the figures.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "asio.h"
#include "hostile_requests.h"
#include "username_token_check.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kUser = "load";
constexpr std::string_view kPassword = "a load test password";

struct Options {
    std::string gateway, driver;
    int clients = 8;
    double seconds = 5;
    int moves = 1000;
    int deadlines = 50;
    int cpu = -1;
};

[[noreturn]] void fail(const std::string &what)
{
    std::cerr << "onvif_load: " << what << "\n";
    std::exit(1);
}

Options parse(int argc, char **argv)
{
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&] {
            if (++i >= argc)
                fail(arg + " needs a value");
            return std::string(argv[i]);
        };
        if (arg == "--clients")
            o.clients = std::stoi(value());
        else if (arg == "--seconds")
            o.seconds = std::stod(value());
        else if (arg == "--moves")
            o.moves = std::stoi(value());
        else if (arg == "--deadlines")
            o.deadlines = std::stoi(value());
        else if (arg == "--cpu")
            o.cpu = std::stoi(value());
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2 || o.clients < 1 || o.seconds <= 0 || o.moves < 1 || o.deadlines < 1)
        fail("usage: onvif_load GATEWAY DRIVER [--clients N] [--seconds S] [--moves N] "
             "[--deadlines N] [--cpu N]");
    if (o.clients > 250)
        fail("--clients: at most 250");
    o.gateway = positional[0];
    o.driver = positional[1];
    return o;
}

std::string createdNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms.count()));
    return text;
}

// A whole authenticated request with a nonce never used before.
std::string signedEnvelope(std::string_view body)
{
    static std::atomic<unsigned long long> counter = 0;
    const std::string nonce =
        "load-" + std::to_string(++counter) + "-" + std::to_string(::getpid());
    const std::string created = createdNow();
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header>"
           "<Security xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-wssecurity-secext-1.0.xsd\"><UsernameToken><Username>" +
           std::string(kUser) +
           "</Username><Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
           ptzonvif::passwordDigest(nonce, created, kPassword) + "</Password><Nonce>" +
           ptzonvif::encodeBase64(nonce) +
           "</Nonce><Created xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-wssecurity-utility-1.0.xsd\">" +
           created + "</Created></UsernameToken></Security></s:Header><s:Body>" +
           std::string(body) + "</s:Body></s:Envelope>";
}

http::request<http::string_body> post(std::string body)
{
    http::request<http::string_body> request{http::verb::post, "/onvif/ptz_service", 11};
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/soap+xml; charset=utf-8");
    request.keep_alive(true);
    request.body() = std::move(body);
    request.prepare_payload();
    return request;
}

constexpr std::string_view kGetStatus =
    "<GetStatus xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>profile_1"
    "</ProfileToken></GetStatus>";

// With a Timeout ("PT0.3S"), the gateway stops the camera by itself then.
std::string continuousMove(double pan, std::string_view timeout = "")
{
    return "<ContinuousMove xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"><ProfileToken>"
           "profile_1</ProfileToken><Velocity><PanTilt xmlns=\"http://www.onvif.org/ver10/schema\" "
           "x=\"" +
           std::to_string(pan) + "\" y=\"0\"/></Velocity>" +
           (timeout.empty() ? "" : "<Timeout>" + std::string(timeout) + "</Timeout>") +
           "</ContinuousMove>";
}

struct Gateway {
    pid_t pid = -1;
    int port = 0;
    int discoveryPort = 0;
    int line = -1; // the pseudo-terminal's master
    fs::path dir;

    // The gateway's user and system time so far.
    std::chrono::duration<double> cpuTime() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long long utime = 0, stime = 0;
        for (int i = 3; fields >> field; ++i) {
            if (i == 14)
                utime = std::stoll(field);
            if (i == 15) {
                stime = std::stoll(field);
                break;
            }
        }
        return std::chrono::duration<double>(static_cast<double>(utime + stime) /
                                             static_cast<double>(::sysconf(_SC_CLK_TCK)));
    }
};

Gateway start(const Options &o)
{
    Gateway g;
    char pattern[] = "/tmp/onvif-load-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        fail("no scratch folder");
    g.dir = pattern;
    std::ofstream(g.dir / "password") << kPassword << "\n";
    fs::permissions(g.dir / "password", fs::perms::owner_read | fs::perms::owner_write);
    g.line = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (g.line < 0 || ::grantpt(g.line) != 0 || ::unlockpt(g.line) != 0)
        fail("no pseudo-terminal");
    const std::string terminal = ::ptsname(g.line);
    int out[2];
    if (::pipe(out) != 0)
        fail("no pipe");
    const std::string passwordPath = (g.dir / "password").string();
    std::vector<std::string> args{
        o.gateway,    "--port",        terminal, "--camera",         "1",
        "--listen",   "127.0.0.1:0",   "--user", std::string(kUser), "--password-file",
        passwordPath, "--max-move-ms", "600000", "--discovery",      "--discovery-port",
        "0",          o.driver};
    g.pid = ::fork();
    if (g.pid == 0) {
        if (o.cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(o.cpu, &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2); // the request log would only cost the terminal's time
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char c;
    const std::regex listening("listening on http://127.0.0.1:([0-9]+)/");
    const std::regex discovering("discovery on udp port ([0-9]+)");
    while (::read(out[0], &c, 1) == 1) {
        if (c != '\n') {
            text += c;
            continue;
        }
        std::smatch m;
        if (std::regex_search(text, m, discovering))
            g.discoveryPort = std::stoi(m[1]);
        if (std::regex_search(text, m, listening)) {
            g.port = std::stoi(m[1]);
            break;
        }
        text.clear();
    }
    if (g.port == 0 || g.discoveryPort == 0)
        fail("the gateway did not start");
    return g;
}

struct Figures {
    double perSecond = 0, p50 = 0, p99 = 0, max = 0; // latencies in ms
};

Figures figures(std::vector<double> ms, double seconds)
{
    Figures f;
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    f.perSecond = static_cast<double>(ms.size()) / seconds;
    f.p50 = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    f.max = ms.back();
    return f;
}

// One keep-alive connection sending request after request until `end`.
class Client : public std::enable_shared_from_this<Client> {
public:
    Client(asio::io_context &io, std::vector<double> &latencies, Clock::time_point end)
        : stream_(io), latencies_(latencies), end_(end)
    {
    }
    // From a loopback address of its own: the gateway takes at most four
    // connections from one address.
    void start(const tcp::endpoint &gateway, int number)
    {
        stream_.socket().open(tcp::v4());
        stream_.socket().bind(
            tcp::endpoint(asio::ip::make_address("127.0.1." + std::to_string(1 + number)), 0));
        stream_.connect(gateway);
        stream_.socket().set_option(tcp::no_delay(true));
        next();
    }

private:
    void next()
    {
        if (Clock::now() >= end_)
            return;
        request_ = post(signedEnvelope(kGetStatus));
        sent_ = Clock::now();
        http::async_write(
            stream_, request_, [self = shared_from_this()](beast::error_code e, std::size_t) {
                if (e)
                    fail("write: " + e.message());
                self->response_ = {};
                http::async_read(
                    self->stream_, self->buffer_, self->response_,
                    [self](beast::error_code e, std::size_t) {
                        if (e)
                            fail("read: " + e.message());
                        if (self->response_.result_int() != 200)
                            fail("GetStatus answered " +
                                 std::to_string(self->response_.result_int()) + ": " +
                                 self->response_.body());
                        self->latencies_.push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - self->sent_)
                                .count());
                        self->next();
                    });
            });
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
    std::vector<double> &latencies_;
    Clock::time_point end_, sent_;
};

void statusLoad(const Options &o, const Gateway &g)
{
    // The clients on two threads of their own, so that the gateway, not
    // the load, is what runs out of time.
    constexpr int kThreads = 2;
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                                 static_cast<unsigned short>(g.port));
    std::vector<std::vector<double>> perThread(kThreads);
    const auto cpuBefore = g.cpuTime();
    const auto begin = Clock::now();
    const auto end = begin + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(o.seconds));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            asio::io_context io;
            perThread[t].reserve(1 << 20);
            for (int i = t; i < o.clients; i += kThreads)
                std::make_shared<Client>(io, perThread[t], end)->start(endpoint, i);
            io.run();
        });
    for (std::thread &thread : threads)
        thread.join();
    std::vector<double> latencies;
    for (const auto &some : perThread)
        latencies.insert(latencies.end(), some.begin(), some.end());
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    const double cpu = (g.cpuTime() - cpuBefore).count() / elapsed;
    const Figures f = figures(latencies, elapsed);
    // On a shared machine the gateway's core is not all its own: its CPU
    // time a request says what one whole core would carry.
    const double cpuPerRequest = cpu / std::max(f.perSecond, 1.0);
    std::printf("GetStatus, %d keep-alive clients, %.1f s: %.0f requests/s, latency median "
                "%.3f ms, p99 %.3f ms, max %.3f ms; the gateway used %.0f %% of one core, "
                "%.1f us of CPU a request (%.0f requests/s on a whole core)\n",
                o.clients, elapsed, f.perSecond, f.p50, f.p99, f.max, 100 * cpu,
                1e6 * cpuPerRequest, 1 / std::max(cpuPerRequest, 1e-9));
}

// The first byte on the line, or none within 5 s.
Clock::time_point nextByte(int line)
{
    for (;;) {
        pollfd ready{line, POLLIN, 0};
        if (::poll(&ready, 1, 5000) != 1)
            fail("no telegram on the line");
        char byte;
        if (::read(line, &byte, 1) == 1)
            return Clock::now();
    }
}

// One connection to the gateway, for requests one after another, with the
// line read without waiting from then on.
void connectToGateway(beast::tcp_stream &stream, const Gateway &g)
{
    stream.connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(g.port)));
    stream.socket().set_option(tcp::no_delay(true));
    ::fcntl(g.line, F_SETFL, ::fcntl(g.line, F_GETFL) | O_NONBLOCK);
}

// Whatever is on the line now.
void drainLine(int line)
{
    char bytes[4096];
    while (::read(line, bytes, sizeof bytes) > 0) {
    }
}

void moveLatency(const Options &o, const Gateway &g)
{
    asio::io_context io;
    beast::tcp_stream stream(io);
    connectToGateway(stream, g);
    beast::flat_buffer buffer;
    std::vector<double> latencies;
    const auto begin = Clock::now();
    for (int i = 0; i < o.moves; ++i) {
        drainLine(g.line);
        auto request = post(signedEnvelope(continuousMove(i % 2 == 0 ? 0.5 : 1.0)));
        const auto sent = Clock::now();
        http::write(stream, request);
        const auto heard = nextByte(g.line);
        latencies.push_back(std::chrono::duration<double, std::milli>(heard - sent).count());
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        if (response.result_int() != 200)
            fail("ContinuousMove answered " + std::to_string(response.result_int()));
    }
    const Figures f =
        figures(latencies, std::chrono::duration<double>(Clock::now() - begin).count());
    std::printf("ContinuousMove to the telegram's first byte on the line, %d moves: median "
                "%.3f ms, p99 %.3f ms, max %.3f ms\n",
                o.moves, f.p50, f.p99, f.max);
}

// Hostile requests back to back on one connection (from an address of its
// own), reconnecting when the gateway closes it, until `stop`.
void requestFlood(const Gateway &g, int number, const std::atomic<bool> &stop,
                  std::atomic<long> &sent)
{
    const std::string body = bench::namespaceFlood();
    asio::io_context io;
    const tcp::endpoint gateway(asio::ip::make_address("127.0.0.1"),
                                static_cast<unsigned short>(g.port));
    while (!stop) {
        tcp::socket socket(io);
        beast::error_code e;
        socket.open(tcp::v4(), e);
        socket.bind(
            tcp::endpoint(asio::ip::make_address("127.0.2." + std::to_string(1 + number)), 0), e);
        socket.connect(gateway, e);
        if (e) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        beast::flat_buffer buffer;
        while (!stop) {
            auto request = post(body);
            http::write(socket, request, e);
            http::response<http::string_body> response;
            if (!e)
                http::read(socket, buffer, response, e);
            if (e)
                break;
            ++sent;
            if (!response.keep_alive())
                break;
        }
    }
}

// Hostile discovery probes, as large as a datagram carries, until `stop`.
void datagramFlood(const Gateway &g, const std::atomic<bool> &stop, std::atomic<long> &sent)
{
    const std::string datagram = bench::namespaceFlood(bench::kDatagramLimit);
    asio::io_context io;
    asio::ip::udp::socket socket(io, asio::ip::udp::v4());
    const asio::ip::udp::endpoint gateway(asio::ip::make_address("127.0.0.1"),
                                          static_cast<unsigned short>(g.discoveryPort));
    while (!stop) {
        beast::error_code e;
        socket.send_to(asio::buffer(datagram), gateway, 0, e);
        if (!e)
            ++sent;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void deadlineUnderFlood(const Options &o, const Gateway &g)
{
    constexpr auto kTimeout = std::chrono::milliseconds(300);
    constexpr char kEtx = 0x03;
    asio::io_context io;
    beast::tcp_stream stream(io);
    connectToGateway(stream, g);
    beast::flat_buffer buffer;
    for (const bool flooded : {false, true}) {
        std::atomic<bool> stop = false;
        std::atomic<long> requests = 0, datagrams = 0;
        std::vector<std::thread> flood;
        if (flooded) {
            for (int c = 0; c < 3; ++c)
                flood.emplace_back([&, c] { requestFlood(g, c, stop, requests); });
            flood.emplace_back([&] { datagramFlood(g, stop, datagrams); });
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // under way
        }
        const auto begin = Clock::now();
        std::vector<double> late;
        for (int i = 0; i < o.deadlines; ++i) {
            drainLine(g.line);
            auto request = post(signedEnvelope(continuousMove(i % 2 == 0 ? 0.5 : 1.0, "PT0.3S")));
            http::write(stream, request);
            http::response<http::string_body> response;
            http::read(stream, buffer, response);
            if (response.result_int() != 200)
                fail("ContinuousMove answered " + std::to_string(response.result_int()) + ": " +
                     response.body());
            // The move, to its end; then the stop's first byte.
            const auto moved = nextByte(g.line);
            for (char byte = 0; byte != kEtx;) {
                pollfd ready{g.line, POLLIN, 0};
                if (::poll(&ready, 1, 5000) != 1)
                    fail("the move telegram was cut off");
                if (::read(g.line, &byte, 1) != 1)
                    byte = 0;
            }
            const auto stopped = nextByte(g.line);
            late.push_back(
                std::chrono::duration<double, std::milli>(stopped - moved - kTimeout).count());
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        stop = true;
        for (std::thread &t : flood)
            t.join();
        const Figures f = figures(late, seconds);
        std::printf("the stop of a ContinuousMove's 300 ms Timeout after its deadline, %d moves%s: "
                    "median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                    o.deadlines,
                    flooded ? (", amid " + std::to_string(requests.load()) +
                               " hostile 64 KiB requests and " + std::to_string(datagrams.load()) +
                               " hostile datagrams")
                                  .c_str()
                            : " alone",
                    f.p50, f.p99, f.max);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    Gateway gateway = start(options);
    statusLoad(options, gateway);
    moveLatency(options, gateway);
    deadlineUnderFlood(options, gateway);
    ::kill(gateway.pid, SIGTERM);
    int status = 0;
    ::waitpid(gateway.pid, &status, 0);
    fs::remove_all(gateway.dir);
    return 0;
}
