// ptzmon: the line monitor and virtual camera. Reads the serial line (a
// device, a serial device server's port, a file, standard input, or a new
// pseudo-terminal or TCP port that a host opens as its line), decodes every
// telegram and keeps the state each camera address would be in.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "analysis_stage.h"
#include "asio.h"
#include "baud_scan.h"
#include "calibration.h"
#include "capture_format.h"
#include "capture_reader.h"
#include "capture_writer.h"
#include "command_line.h"
#include "console.h"
#include "exit_signals.h"
#include "exit_status.h"
#include "input_stream.h"
#include "line_monitor.h"
#include "line_settings.h"
#include "monitor_report.h"
#include "monitor_run.h"
#include "number_options.h"
#include "open_transport.h"
#include "output.h"
#include "port_error.h"
#include "port_options.h"
#include "port_spec.h"
#include "queued_output.h"
#include "renderer.h"
#include "replay_run.h"
#include "serial_port_list.h"
#include "serial_transport.h"
#ifndef _WIN32
#    include "pseudo_terminal.h"
#    include "serial_scan_port.h"
#endif
#include "setup_error.h"
#include "tcp_listener.h"
#include "tool_version.h"

namespace {

namespace fs = std::filesystem;
using namespace ptztools;

constexpr const char *kCameraLine = "9600,8N1";

#ifdef _WIN32
constexpr const char *kExamples =
    R"(Examples (cmd or PowerShell):
  ptzmon --port COM3                      # listen on a real line
  ptzmon --virtual --port COM11           # a virtual camera on one end of a null-modem pair
  ptzmon --virtual --listen tcp:127.0.0.1:4001   # a virtual camera behind a TCP port
  ptzmon --port tcp:192.168.1.20:4001     # a line behind a serial device server
  ptzmon recorded.bin                     # decode a file of raw line bytes, or a capture
  ptzmon --summary --expect-address 5 --port COM3   # why does camera 5 not move?
  ptzmon --port COM3 --capture line.cap   # keep every byte with its time
  ptzmon --replay line.cap --speed 10     # play a capture back, ten times as fast
  ptzmon ports                            # the COM ports --port can name
)"
#else
constexpr const char *kExamples =
    R"(Examples:
  ptzmon --virtual --link /tmp/camera     # a virtual camera; a host opens /tmp/camera
  ptzmon --virtual --listen tcp:127.0.0.1:4001   # a virtual camera behind a TCP port
  ptzmon --port /dev/ttyUSB0              # listen on a real line (Windows: --port COM3)
  ptzmon --virtual --port COM11           # a virtual camera on one end of a null-modem pair
  ptzmon --port tcp:192.168.1.20:4001     # a line behind a serial device server
  ptzmon recorded.bin                     # decode a file of raw line bytes, or a capture
  ptzmon --summary --expect-address 5 --port /dev/ttyUSB0   # why does camera 5 not move?
  ptzmon --port /dev/ttyUSB0 --capture line.cap             # keep every byte with its time
  ptzmon --replay line.cap --speed 10     # play a capture back, ten times as fast
  ptzmon --baud-scan --port /dev/ttyUSB0  # which line settings give clean telegrams?
  ptzmon ports                            # the serial ports --port can name
  ptzhost --record >(ptzmon --json) lib.so script.ptz >/dev/null   # the host's capture, live
)"
#endif
    R"(
Ports: a device path, tcp:HOST:PORT (raw TCP) or rfc2217:HOST:PORT (telnet
with RFC 2217 com port control; the line settings are set on the server).
)"
#ifdef _WIN32
    R"(Ends at the end of input, or on Ctrl-C, Ctrl-Break or the console's closing,
with a summary.
Exit status: 0 end of input, 2 usage, set-up, port or output failure (a lost
connection included), 128 + N after signal N (130 Ctrl-C), 141 and nothing
said when the reader of a monitor's report goes (ptzmon FILE | more, quit).)";
#else
    R"(Ends at the end of input, or on Ctrl-C, SIGTERM, SIGHUP or SIGQUIT, with a
summary.
Exit status: 0 end of input, 1 --baud-scan found no clean setting, 2 usage,
set-up, port or output failure (a lost connection included), 128 + N after
signal N; 141, as after SIGPIPE, and nothing said when the reader of a
monitor's report goes (ptzmon FILE | head).)";
#endif

int fail(const std::string &message)
{
    std::cerr << "ptzmon: error: " << message << '\n';
    return kStatusFailed;
}

// A monitor, which only reads and prints, ends quietly when the reader of
// its report went away (`ptzmon FILE | head`) and that is what ended the
// run (`ended`, the run's failure), not a failure of the line before it. A
// virtual camera, which answers a host, does not.
bool readerWent(const Output &out, const std::optional<std::string> &ended)
{
    return out.readerGone() && (!ended || ended == out.failure());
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
    std::string port, link, listen, file, line = kCameraLine, capture, replay;
    bool virtualCamera = false, json = false, allowRemote = false, summary = false,
         baudScan = false;
    int timerMs = 1500;
    std::optional<int> expectAddress;
    double speed = 1.0;
    bool speedGiven = false;
    int dwellMs = 3000;
    std::string calibration;
    double speedErrorPercent = 0.0;
    int telegramDelayMs = 0;
};

constexpr int kStatusNoCleanSetting = 1;

// --speed: a factor above 0 up to a million, or 0 for at once; not a NaN,
// an infinity or a negative number, which would give no time to wait.
CLI::Validator speedFactor()
{
    return CLI::Validator(
        [](std::string &text) -> std::string {
            double value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (!text.empty() && ec == std::errc() && end == text.data() + text.size() &&
                value >= 0.0 && value <= 1e6) // false for a NaN
                return {};
            return "wants a speed factor above 0 up to 1000000, or 0 for at once, got \"" + text +
                   "\"";
        },
        "X");
}

// Whether `path` (or standard input) is a file of bytes at rest, which
// carry no arrival times, rather than a pipe or a device that is live.
bool atRest(const std::string &path)
{
    struct stat st {};
    const int r =
        path.empty() || path == "-" ? ::fstat(STDIN_FILENO, &st) : ::stat(path.c_str(), &st);
    return r == 0 && S_ISREG(st.st_mode);
}

// Whether the file at rest at `path` is a capture. A pipe given as a path
// (`<(...)`, /dev/stdin, a FIFO) is not opened here: what this read took
// would be gone for the monitor; its stream is probed as it arrives.
bool isCapture(const std::string &path)
{
    if (!atRest(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string start(capture::kMark.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    return in && capture::looksLikeCapture(start);
}

#ifdef _WIN32
int baudScan(const Options &)
{
    return fail("--baud-scan is not in the Windows build: it reads the line the POSIX way");
}
#else
int baudScan(const Options &o)
{
    asio::io_context io;
    int signal = 0;
    ExitSignals signals(io, [&](int number) {
        if (signal == 0)
            signal = number;
    });
    FileOutput out(stdout, "standard output");
    auto renderer = makeRenderer(o.json, out);
    SerialScanPort port(io, o.port, [&] { return signal != 0 || out.failed(); });
    renderer->textOnly("baud scan of " + o.port + ", " + std::to_string(o.dwellMs) +
                       " ms each setting:\n");
    const LineSettings own = parseLineSettings(o.line);
    const auto starting = [&](const ScanStep &step) {
        if (signal == 0) {
            renderer->textOnly(scanStepLine(step) + "...\n");
            out.flush();
        }
    };
    const auto results = ptztools::baudScan(
        port, std::chrono::milliseconds(o.dwellMs),
        [&](const ScanResult &r) {
            if (signal != 0)
                return;
            renderer->item(
                {{"event", "baud_scan"},
                 {"line", formatLineSettings(r.line)},
                 {"error", r.error.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.error)},
                 {"bytes", r.bytes},
                 {"telegrams", r.telegrams},
                 {"malformed_bytes", r.malformedBytes},
                 {"framing_errors", r.framingErrors},
                 {"clean", r.clean()}},
                scanLine(r) + "\n");
        },
        starting, own);
    signals.stop();
    std::ostringstream text;
    writeScanText(text, results, own);
    renderer->item(scanJson(results, own), text.str());
    if (out.failed())
        return fail(*out.failure());
    if (signal != 0)
        return kStatusSignalBase + signal;
    return scanVerdict(results, own).kind != ScanVerdict::Kind::None ? kStatusDone
                                                                     : kStatusNoCleanSetting;
}
#endif

int run(const Options &o)
{
    if (o.baudScan)
        return baudScan(o);
    asio::io_context io;
    // A capture given as FILE is replayed at once, as a raw file is read.
    const std::string replay = !o.replay.empty()                                       ? o.replay
                               : !o.file.empty() && o.file != "-" && isCapture(o.file) ? o.file
                                                                                       : "";
    std::optional<CaptureReader> capture;
    if (!replay.empty())
        capture.emplace(replay);
    const LineSettings settings = capture ? capture->line() : parseLineSettings(o.line);
    // A live line (a port, a virtual camera) goes on whether or not the
    // report's reader keeps up: its report is QueuedOutput's, which drops
    // lines rather than stop reading the line (and with it a host's
    // telegrams) or the signals. A file is read as fast as the report is
    // taken.
    const bool live = !capture && (!o.port.empty() || o.virtualCamera);
    std::optional<QueuedOutput> queuedOut;
    std::optional<FileOutput> fileOut;
    Output &out = live ? static_cast<Output &>(queuedOut.emplace(io, stdout, "standard output"))
                       : fileOut.emplace(stdout, "standard output");
    std::function<void(const std::string &)> failRun;
    out.onFailure([&](const std::string &message) {
        if (failRun)
            asio::post(io, [&failRun, message] { failRun(message); });
    });
    auto renderer = makeRenderer(o.json, out);
    const MonitorTime start = std::chrono::steady_clock::now();
    MonitorReport report(*renderer, std::chrono::milliseconds(o.timerMs), start);
    if (!o.calibration.empty())
        report.moveAsCalibrated(
            readCalibration(o.calibration),
            {1.0 + o.speedErrorPercent / 100.0, std::chrono::milliseconds(o.telegramDelayMs),
             // A virtual camera on a pseudo-terminal or a TCP port hears the
             // bytes as soon as they are written; a dome on a line hears
             // them at the line's pace.
             o.virtualCamera && o.port.empty() ? std::optional<int>(settings.baud) : std::nullopt});
    LineMonitor monitor;
    if (!o.summary)
        monitor.addObserver(report);
    // The signals are caught before the set-up makes anything to undo (the
    // link): one that comes before the run starts ends it as it starts.
    int signal = 0;
    std::function<void()> stopRun;
    ExitSignals signals(io, [&](int number) {
        if (signal == 0)
            signal = number;
        if (stopRun)
            stopRun();
    });

    std::unique_ptr<CaptureWriter> captureWriter;
    if (!o.capture.empty())
        captureWriter = std::make_unique<CaptureWriter>(io, o.capture, settings, utcNow());
    AnalysisStage::Options analysis;
    analysis.settings.timerInterval = std::chrono::milliseconds(o.timerMs);
    analysis.settings.margin = std::chrono::milliseconds(o.timerMs);
    analysis.settings.expectAddress = o.expectAddress;
    analysis.settings.line = settings;
    analysis.settings.timed =
        capture.has_value() || !o.port.empty() || o.virtualCamera || !atRest(o.file);
    // Redrawn in place only where the cursor moves are understood; elsewhere
    // (a file, a pipe, an old Windows console) the summary comes at the end.
    analysis.liveTable = o.summary && !o.json && standardOutputTakesCursorMoves();
    analysis.capture = captureWriter.get();
    analysis.captureFailed = [](const std::string &message) {
        std::cerr << "ptzmon: error: " << message << "; the capture ends there, the monitor goes on"
                  << std::endl;
    };
    out.setBatched(true);
    analysis.flushOutput = [&out] { out.flush(); };
    std::unique_ptr<SerialTransport> serial;
    if (!o.port.empty()) {
        const PortSpec spec = parsePortSpec(o.port);
        if (spec.kind == PortSpec::Kind::Device) {
            // A real serial line: ask it to tell framing and parity errors.
            serial = std::make_unique<SerialTransport>(io, spec.path, settings);
            if (serial->reportReceiveErrors() == ReceiveErrorReport::MarkedInBytes)
                analysis.marked = true;
            else // asked only while the loop runs, when the port is still there
                analysis.receiveErrors = [port = serial.get()] {
                    return port->takeReceiveErrors();
                };
        }
    }
    AnalysisStage stage(*renderer, analysis, start);
    monitor.addObserver(stage);

    if (capture) {
        ReplayRun replayRun(io, *capture, o.speedGiven || !o.replay.empty() ? o.speed : 0.0, stage,
                            monitor, !o.summary, start);
        failRun = [&replayRun](const std::string &message) { replayRun.fail(message); };
        stopRun = [&replayRun] { replayRun.requestStop(); };
        replayRun.onEnded([&signals] { signals.stop(); });
        replayRun.start();
        io.run();
        signals.stop();
        out.settle(kOutputSettleTime);
        if (readerWent(out, replayRun.failure()))
            return kStatusReaderGone;
        if (replayRun.failure())
            return fail(*replayRun.failure());
        if (out.failed())
            return fail(*out.failure());
        return signal != 0 ? kStatusSignalBase + signal : kStatusDone;
    }

    std::unique_ptr<ByteStream> source;
    std::unique_ptr<TerminalLink> link;
    if (serial || !o.port.empty()) {
        source = serial ? std::move(serial) : openTransport(io, parsePortSpec(o.port), settings);
        // A virtual camera on a port of its own: one end of a null-modem
        // pair, or a second adapter wired to the host's.
        if (o.virtualCamera)
            report.announceVirtualCamera(o.port, "", settings);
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
        out.flush();
        source = std::move(listener);
    } else if (o.virtualCamera) {
#ifdef _WIN32
        throw SetupError("--virtual needs --port COMn here (one end of a null-modem pair, such "
                         "as com0com's) or --listen: Windows has no pseudo-terminals");
#else
        auto terminal = std::make_unique<PseudoTerminal>(io, settings);
        if (!o.link.empty())
            link = std::make_unique<TerminalLink>(o.link, terminal->terminalPath());
        report.announceVirtualCamera(terminal->terminalPath(), o.link, settings);
        out.flush();
        source = std::move(terminal);
#endif
    } else {
        source = openInputStream(io, o.file.empty() ? "-" : o.file);
    }

    const auto tapped = stage.tapped(*source, !o.summary, o.port.empty() && !o.virtualCamera);
    MonitorRun monitorRun(io, *tapped, monitor);
    stopRun = [&monitorRun] { monitorRun.requestStop(); };
    monitorRun.onEnded([&signals] { signals.stop(); });
    failRun = [&monitorRun](const std::string &message) { monitorRun.fail(message); };
    monitorRun.start();
    if (out.failed()) // already while setting up
        monitorRun.fail(*out.failure());
    io.run();
    signals.stop();
    // The summary is out: the report's reader gets a moment to take the rest.
    out.settle(kOutputSettleTime);
    if (!o.virtualCamera && readerWent(out, monitorRun.failure()))
        return kStatusReaderGone;
    if (monitorRun.failure())
        return fail(*monitorRun.failure());
    if (out.failed())
        return fail(*out.failure());
    if (stage.captureFailure())
        return fail(*stage.captureFailure());
    return signal != 0 ? kStatusSignalBase + signal : kStatusDone;
}

} // namespace

int main(int argc, char **argv)
try {
    ptztools::ignoreWriteSignals();
    CLI::App app{"ptzmon: watch a pan-tilt-zoom camera line, decode every telegram and keep each "
                 "camera's state; or be a virtual camera on a new pseudo-terminal or TCP port.",
                 "ptzmon"};
    app.footer(kExamples);
    Options o;
    auto *portOption = app.add_option("--port", o.port,
                                      "read this line: a device, tcp:HOST:PORT or "
                                      "rfc2217:HOST:PORT")
                           ->type_name("PORT")
                           ->check(portText());
    auto *virtualOption =
        app.add_flag("--virtual", o.virtualCamera,
                     "be a virtual camera: on a new pseudo-terminal, or with --port on that port "
                     "(one end of a null-modem pair)");
    auto *linkOption =
        app.add_option("--link", o.link, "with --virtual: also make this symlink to the terminal")
            ->type_name("PATH")
            ->needs(virtualOption);
    auto *listenOption =
        app.add_option("--listen", o.listen,
                       "with --virtual: serve the camera on this TCP address instead, "
                       "tcp:HOST:PORT (port 0: any free port)")
            ->type_name("tcp:HOST:PORT")
            ->check(listenText())
            ->needs(virtualOption);
    app.add_flag("--allow-remote", o.allowRemote,
                 "with --listen: allow an address other machines can reach")
        ->needs(listenOption);
    app.add_option("--line", o.line, "line settings for --port and --virtual")
        ->type_name("SETTINGS")
        ->capture_default_str();
    app.add_option("--timer-ms", o.timerMs,
                   "the host's timer interval; a motion not renewed within twice it ran away")
        ->type_name("MS")
        ->capture_default_str()
        ->check(wholeNumber(1, 3600000, "milliseconds"));
    app.add_flag("--json", o.json,
                 "print one JSON object per line; the last is the summary, {\"summary\": ...}");
    auto *summaryFlag = app.add_flag(
        "--summary", o.summary,
        "print only the table of cameras, the line figures and the hints, no line per telegram "
        "(on a terminal: the table kept on the screen, redrawn once a second)");
    app.add_option("--expect-address", o.expectAddress,
                   "the camera's bus address: telegrams for others give a hint")
        ->type_name("N")
        ->check(CLI::Range(0, 99).description("a bus address, 0 to 99"));
    auto *captureOption =
        app.add_option("--capture", o.capture,
                       "also write every byte heard, with its arrival time, to FILE")
            ->type_name("FILE");
    auto *replayOption =
        app.add_option("--replay", o.replay,
                       "play back a capture (--capture, ptzhost --record) through the analysis")
            ->type_name("FILE");
    app.add_option("--speed", o.speed, "with --replay: X times as fast as recorded; 0: at once")
        ->type_name("X")
        ->capture_default_str()
        ->check(speedFactor());
    auto *scanFlag = app.add_flag("--baud-scan", o.baudScan,
                                  "with --port: listen at 2400 to 38400 baud with 8N1, 8E1 and 8O1 "
                                  "and tell which setting gives clean telegrams");
    [[maybe_unused]] auto *dwellOption =
        app.add_option("--dwell-ms", o.dwellMs,
                       "with --baud-scan: how long to listen at each setting")
            ->type_name("MS")
            ->capture_default_str()
            ->check(CLI::Range(100, 600000)
                        .description("a whole number of milliseconds, 100 to 600000"))
            ->needs(scanFlag);
    auto *calibrationOption =
        app.add_option("--calibration", o.calibration,
                       "move each camera the file calibrates as that dome would, and tell where "
                       "it points (docs/position.md)")
            ->type_name("FILE");
    app.add_option("--speed-error", o.speedErrorPercent,
                   "with --calibration: the domes run this many % faster (negative: slower) than "
                   "calibrated, to show how an estimate drifts")
        ->type_name("PERCENT")
        ->check(CLI::Range(-50.0, 50.0).description("a percentage, -50 to 50"))
        ->needs(calibrationOption);
    app.add_option("--telegram-delay-ms", o.telegramDelayMs,
                   "with --calibration: each telegram takes effect this long after it is heard")
        ->type_name("MS")
        ->check(wholeNumber(0, 10000, "milliseconds"))
        ->needs(calibrationOption);
    auto *fileOption = app.add_option("FILE", o.file,
                                      "raw bytes to decode, or a capture (default: standard input)")
                           ->type_name("FILE");
    portOption->excludes(fileOption)->excludes(linkOption)->excludes(listenOption);
    virtualOption->excludes(fileOption);
    linkOption->excludes(listenOption);
    replayOption->excludes(portOption)
        ->excludes(virtualOption)
        ->excludes(fileOption)
        ->excludes(captureOption);
    scanFlag->needs(portOption)
        ->excludes(summaryFlag)
        ->excludes(captureOption)
        ->excludes(replayOption);
    CLI::App *portsCommand = app.add_subcommand(
        "ports", "list the serial ports that --port can name, with the adapters' names");
    portsCommand->add_flag("--json", o.json, "print one JSON object per line");
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", std::string("ptzmon ") + ptztools::kToolVersion,
                         "print ptzmon's version");
#ifdef _WIN32
    // Not in the Windows build: not shown (the parser still names them
    // when given, so that the refusal says why).
    for (CLI::Option *posixOnly : {linkOption, scanFlag, dwellOption})
        posixOnly->group("");
#endif
    ptztools::useToolHelp(app);
    try {
        std::vector<std::string> arguments = ptztools::programArguments(argc, argv);
        std::reverse(arguments.begin(), arguments.end());
        arguments.pop_back(); // the program's name
        app.parse(arguments);
    } catch (const CLI::ParseError &e) {
        return ptztools::endParse(app, e);
    }
    if (const auto slip = ptztools::mistypedSubcommand(app, o.file))
        return fail(*slip);
    o.speedGiven = app.count("--speed") > 0;
    if (portsCommand->parsed()) {
        const auto ports = ptztools::listSerialPorts();
        FileOutput out(stdout, "standard output");
        out.write(o.json ? ptztools::formatPortListJson(ports) : ptztools::formatPortList(ports));
        return printedStatus(out, fail);
    }

    try {
        return run(o);
    } catch (const std::exception &e) {
        return fail(e.what());
    }
} catch (const std::exception &e) {
    // What no step above took: out of memory, a file system that failed.
    return fail(e.what());
}
