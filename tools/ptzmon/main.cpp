// ptzmon: the line monitor and virtual camera. Reads the serial line (a
// device, a serial device server's port, a file, standard input, or a new
// pseudo-terminal or TCP port that a host opens as its line), decodes every
// telegram and keeps the state each camera address would be in.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "asio.h"
#include "exit_signals.h"
#include "exit_status.h"
#include "input_stream.h"
#include "line_monitor.h"
#include "line_settings.h"
#include "monitor_report.h"
#include "monitor_run.h"
#include "open_transport.h"
#include "output.h"
#include "port_error.h"
#include "port_spec.h"
#include "pseudo_terminal.h"
#include "renderer.h"
#include "serial_port_list.h"
#include "setup_error.h"
#include "tcp_listener.h"

namespace {

namespace fs = std::filesystem;
using namespace ptztools;

constexpr const char *kCameraLine = "9600,8N1";

constexpr const char *kExamples = R"(Examples:
  ptzmon --virtual --link /tmp/camera     # a virtual camera; a host opens /tmp/camera
  ptzmon --virtual --listen tcp:127.0.0.1:4001   # a virtual camera behind a TCP port
  ptzmon --port /dev/ttyUSB0              # listen on a real line
  ptzmon --port tcp:192.168.1.20:4001     # a line behind a serial device server
  ptzmon recorded.bin                     # decode the bytes ptzhost --record wrote
  ptzmon ports                            # the serial ports --port can name
  ptzhost --record >(ptzmon --json) lib.so script.ptz >/dev/null

Ports: a device path, tcp:HOST:PORT (raw TCP) or rfc2217:HOST:PORT (telnet
with RFC 2217 com port control; the line settings are set on the server).
Ends at the end of input, or on Ctrl-C, SIGTERM, SIGHUP or SIGQUIT, with a
summary.
Exit status: 0 end of input, 2 usage, set-up, port or output failure (a lost
connection included), 128 + N after signal N.)";

int fail(const std::string &message)
{
    std::cerr << "ptzmon: error: " << message << '\n';
    return kStatusFailed;
}

// The symlink --link makes, removed on the way out only while it still is
// the one made.
class TerminalLink {
public:
    TerminalLink(const std::string &link, const std::string &target) : link_(link), target_(target)
    {
        std::error_code ec;
        fs::create_symlink(target, link, ec);
        if (ec == std::errc::file_exists)
            throw SetupError(link + ": already exists; --link makes a new link and replaces "
                                    "nothing (remove it first, or choose another path)");
        if (ec)
            throw SetupError(link + ": cannot make the link: " + ec.message());
    }
    ~TerminalLink()
    {
        std::error_code ec;
        if (fs::is_symlink(link_, ec) && fs::read_symlink(link_, ec) == target_)
            fs::remove(link_, ec);
    }
    TerminalLink(const TerminalLink &) = delete;
    TerminalLink &operator=(const TerminalLink &) = delete;

private:
    std::string link_, target_;
};

struct Options {
    std::string port, link, listen, file, line = kCameraLine;
    bool virtualCamera = false, json = false, allowRemote = false;
    int timerMs = 1500;
};

int run(const Options &o)
{
    asio::io_context io;
    const LineSettings settings = parseLineSettings(o.line);
    FileOutput out(stdout, "standard output");
    MonitorRun *running = nullptr;
    out.onFailure([&](const std::string &message) {
        if (running != nullptr)
            asio::post(io, [running, message] { running->fail(message); });
    });
    auto renderer = makeRenderer(o.json, out);
    MonitorReport report(*renderer, std::chrono::milliseconds(o.timerMs),
                         std::chrono::steady_clock::now());
    LineMonitor monitor;
    monitor.addObserver(report);

    std::unique_ptr<ByteStream> source;
    std::unique_ptr<TerminalLink> link;
    if (!o.port.empty()) {
        source = openTransport(io, parsePortSpec(o.port), settings);
    } else if (o.virtualCamera && !o.listen.empty()) {
        const PortSpec where = parseListenSpec(o.listen);
        if (!isLoopback(where.host) && !o.allowRemote)
            throw SetupError(o.listen + ": not a loopback address; a virtual camera reachable "
                                        "from other machines needs --allow-remote");
        auto listener = std::make_unique<TcpListener>(io, where);
        listener->onConnection([&monitor](const std::string &message, bool open) {
            if (!open)
                monitor.flush(std::chrono::steady_clock::now(), "when the host disconnected");
            monitor.lineNote(message, std::chrono::steady_clock::now());
        });
        report.announceVirtualCamera(listener->name(), "", settings);
        source = std::move(listener);
    } else if (o.virtualCamera) {
        auto terminal = std::make_unique<PseudoTerminal>(io, settings);
        if (!o.link.empty())
            link = std::make_unique<TerminalLink>(o.link, terminal->terminalPath());
        report.announceVirtualCamera(terminal->terminalPath(), o.link, settings);
        source = std::move(terminal);
    } else {
        source = openInputStream(io, o.file.empty() ? "-" : o.file);
    }

    MonitorRun monitorRun(io, *source, monitor);
    int signal = 0;
    ExitSignals signals(io, [&](int number) {
        if (signal == 0)
            signal = number;
        monitorRun.requestStop();
    });
    monitorRun.onEnded([&signals] { signals.stop(); });
    running = &monitorRun;
    monitorRun.start();
    if (out.failed()) // already while setting up
        monitorRun.fail(*out.failure());
    io.run();
    signals.stop();
    if (monitorRun.failure())
        return fail(*monitorRun.failure());
    if (out.failed())
        return fail(*out.failure());
    return signal != 0 ? kStatusSignalBase + signal : kStatusDone;
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App app{"ptzmon: watch a pan-tilt-zoom camera line, decode every telegram and keep each "
                 "camera's state; or be a virtual camera on a new pseudo-terminal or TCP port."};
    app.footer(kExamples);
    Options o;
    auto *portOption = app.add_option("--port", o.port,
                                      "read this line: a device, tcp:HOST:PORT or "
                                      "rfc2217:HOST:PORT")
                           ->type_name("PORT");
    auto *virtualOption =
        app.add_flag("--virtual", o.virtualCamera, "be a virtual camera on a new pseudo-terminal");
    auto *linkOption =
        app.add_option("--link", o.link, "with --virtual: also make this symlink to the terminal")
            ->type_name("PATH")
            ->needs(virtualOption);
    auto *listenOption =
        app.add_option("--listen", o.listen,
                       "with --virtual: serve the camera on this TCP address instead, "
                       "tcp:HOST:PORT (port 0: any free port)")
            ->type_name("tcp:HOST:PORT")
            ->needs(virtualOption);
    app.add_flag("--allow-remote", o.allowRemote,
                 "with --listen: allow an address other machines can reach")
        ->needs(listenOption);
    app.add_option("--line", o.line, "line settings for --port and --virtual")
        ->type_name("SETTINGS")
        ->capture_default_str();
    app.add_option("--timer-ms", o.timerMs,
                   "the host's timer interval; a motion not renewed within twice it is flagged")
        ->type_name("MS")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600000).description("a whole number of milliseconds, 1 to 3600000"));
    app.add_flag("--json", o.json, "print one JSON object per line");
    auto *fileOption =
        app.add_option("FILE", o.file, "raw bytes to decode (default: standard input)")
            ->type_name("FILE");
    portOption->excludes(virtualOption)->excludes(fileOption);
    virtualOption->excludes(fileOption);
    linkOption->excludes(listenOption);
    CLI::App *portsCommand = app.add_subcommand(
        "ports", "list the serial ports that --port can name, with the adapters' names");
    portsCommand->add_flag("--json", o.json, "print one JSON object per line");
    app.require_subcommand(0, 1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        int status = app.exit(e);
        return status == 0 ? kStatusDone : kStatusFailed;
    }
    if (portsCommand->parsed()) {
        const auto ports = ptztools::listSerialPorts();
        std::cout << (o.json ? ptztools::formatPortListJson(ports)
                             : ptztools::formatPortList(ports));
        return 0;
    }

    try {
        return run(o);
    } catch (const std::exception &e) {
        return fail(e.what());
    }
}
