// ptzonvif: the cameras on one serial line as one ONVIF device with PTZ.
// Loads any driver of the kivdll_ interface as ptzhost does, opens the line,
// and answers ONVIF requests on HTTP, each PTZ operation becoming driver
// calls. No camera runs on: every continuous move ends at its timeout, and
// every way out stops every camera first.
#include <CLI/CLI.hpp>

#include <cctype>
#include <csignal>
#include <iostream>
#include <map>
#include <set>

#include "asio.h"
#include "calibration.h"
#include "camera_number_option.h"
#include "camera_positions.h"
#include "capabilities.h"
#include "command_line.h"
#include "config_file.h"
#include "default_driver.h"
#include "discovery.h"
#include "driver_library.h"
#include "driver_probe.h"
#include "driver_version.h"
#include "gateway_hooks.h"
#include "host_runtime.h"
#include "http_server.h"
#include "line_cameras.h"
#include "onvif_device.h"
#include "password_file.h"
#include "port_error.h"
#include "port_options.h"
#include "position_tracker.h"
#include "request_log.h"
#include "session_log.h"
#include "setup_error.h"
#include "tool_version.h"
#include "username_token_check.h"
#include "web_gateway.h"
#ifdef _WIN32
#    include "windows_service.h"
#endif

namespace {

// Turns a command line, or on Windows a service start, into an Options record and runs one gateway
// from it. run() checks the options and questions the driver first, then opens the line, stops the
// cameras asked for, and only then binds the HTTP server. Its objects live in run()'s frame and
// share one event loop; the callbacks hold references to them, so the order of declaration is also
// the order of lifetimes. The loop then runs until something calls leave(), which hands the reason
// to the runtime's exit policy. Set-up failures travel as exceptions up to runGateway(), which
// turns them into exit status 2.
constexpr int kSetupFailed = 2;
#ifdef _WIN32
// Windows takes either slash in a path, so the driver's file name starts after the last of either
// kind.
constexpr const char *kPathSeparators = "/\\";
#else
constexpr const char *kPathSeparators = "/";
#endif

#ifdef _WIN32
constexpr const char *kLibraryHelp =
    "driver library of the kivdll_ interface (.dll; default: the one PTZ_DRIVER names, else "
    "panasonic_wv_cs850_old.dll beside ptzonvif.exe)";
constexpr const char *kPortHelp = "the line: a COM port (COM3), tcp:HOST:PORT or rfc2217:HOST:PORT";
constexpr const char *kPasswordFileHelp =
    "file whose first line is the password; let its access control list allow the gateway's "
    "account and administrators only";
constexpr const char *kFooter =
    R"(Examples (cmd or PowerShell):
  ptzonvif --port COM3 --user operator --password-file password.txt
  ptzonvif --config C:\ProgramData\ptzonvif\gateway.toml
  ptzonvif --port tcp:192.168.1.20:4001 --camera 2 --config gateway.toml

No TLS in the Windows build (it has no OpenSSL): ONVIF and the page on plain
HTTP; put a TLS proxy in front, or run the Linux build, for HTTPS.
A tcp: or rfc2217: line that drops is opened again after 1 s, then after
pauses doubling up to 30 s; meanwhile moves get a fault and GetStatus says
the line is down. Every camera is stopped before the gateway ends: on
Ctrl-C, Ctrl-Break or the console's closing, and as a Windows service on its
stop (ptzonvif service --help).
Exit status: 2 usage or set-up error or a failed serial device; 128 + N
after signal N (130 Ctrl-C).)";
#else
constexpr const char *kPortHelp = "the line: a serial device, tcp:HOST:PORT or rfc2217:HOST:PORT";
constexpr const char *kPasswordFileHelp =
    "file whose first line is the password; readable by its owner only";
constexpr const char *kLibraryHelp = "driver library of the kivdll_ interface (default: the one "
                                     "PTZ_DRIVER names, else the installed driver)";
constexpr const char *kFooter =
    "Exit status: 2 usage or set-up error or a failed serial device; 128 + the signal's "
    "number after SIGINT, SIGTERM, SIGHUP or SIGQUIT. A tcp: or rfc2217: line that drops "
    "is opened again after 1 s, then after pauses doubling up to 30 s; meanwhile moves get "
    "a fault and GetStatus says the line is down. Every camera is stopped before the "
    "gateway ends.";
#endif

using boost::asio::ip::tcp;

// The options as the parser stores them; the values given here stand when neither the command line
// nor the configuration file names the option. Rules that tie options together, such as a stream
// for a camera that was not given, are checked in run() and not by the parser.
struct Options {
    // Empty leaves the choice to chooseDriver().
    std::string library;
    std::string port;
    // Empty means no --camera was given; run() then puts camera 1 in before anything reads the
    // list.
    std::vector<int> cameras;
    std::string listen = "127.0.0.1:8080";
    std::string user;
    std::string passwordFile;
    // Raw N=URI entries, taken apart by streamUris().
    std::vector<std::string> streamUris;
    // In milliseconds, held to 1 to 600000 by the parser. The one value bounds ONVIF moves,
    // position moves and holds on the control page.
    int maxMoveMs = 10000;
    std::string calibration;
    bool discovery = false;
    // 0 lets the system choose a port; run() prints the one it got.
    int discoveryPort = ptzonvif::kDiscoveryPort;
    bool web = false;
    // Given together with tlsKey or not at all; both empty means plain HTTP.
    std::string tlsCert;
    std::string tlsKey;
};

// A browser loads the page's files over several connections at once, beside
// its socket: a peer's share of the connections is larger with the page.
constexpr std::size_t kPerPeerWithPage = 8;

// Writes the text as it stands, so callers must escape it first: say() does so for the gateway's
// own lines, and the rate-limited log for those that requests cause.
void writeLogLine(const std::string &line) { std::cerr << "ptzonvif: " << line << std::endl; }

// The gateway's own lines, escaped as the request log's are.
void say(const std::string &line) { writeLogLine(ptzonvif::escapeLogText(line)); }

// Splits each entry at its first '=', so further ones stay in the URI, and throws SetupError at
// the first entry that does not fit. It looks cameras up in options.cameras, so the default camera
// must be in that list before the call.
std::map<int, std::string> streamUris(const Options &options)
{
    std::map<int, std::string> uris;
    for (const std::string &entry : options.streamUris) {
        const auto equals = entry.find('=');
        int camera = 0;
        try {
            camera = std::stoi(entry.substr(0, equals));
        } catch (const std::exception &) {
        }
        // Without '=' the whole entry was read as the number and the URI is empty: "2" passes the
        // camera test when camera 2 is given, then fails the scheme test.
        const std::string uri = equals == std::string::npos ? "" : entry.substr(equals + 1);
        if (std::find(options.cameras.begin(), options.cameras.end(), camera) ==
            options.cameras.end())
            throw ptztools::SetupError("--stream-uri " + entry +
                                       ": expected N=URI for a camera N "
                                       "given with --camera");
        const bool rtsp = uri.starts_with("rtsp://") || uri.starts_with("rtsps://");
        // Only the visible ASCII characters 0x21 to 0x7e pass, so spaces, control characters and
        // raw non-ASCII bytes are refused. A space written as %20 passes.
        const bool clean = std::all_of(uri.begin(), uri.end(), [](char c) {
            return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
        });
        if (!rtsp || !clean)
            throw ptztools::SetupError("--stream-uri " + entry +
                                       ": the address must be an rtsp:// or rtsps:// URI");
        // Assigned, not inserted: of two entries for one camera the later wins.
        uris[camera] = uri;
    }
    return uris;
}

// {1, 2, 5} gives "1, 2, 5". An empty list gives an empty string, so a caller that wants a word
// there, such as "none", must supply it.
std::string joined(const std::vector<int> &numbers)
{
    std::string text;
    for (const int n : numbers)
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

#if PTZONVIF_TLS
// The certificate chain and its key for TLS; TLS 1.2 and later only.
void loadTls(boost::asio::ssl::context &context, const std::string &cert, const std::string &key)
{
    // The excluded protocols leave TLS 1.2 as the oldest one a client can agree on; single_dh_use
    // makes a new key for each ephemeral Diffie-Hellman exchange.
    context.set_options(
        boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2 |
        boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::no_tlsv1 |
        boost::asio::ssl::context::no_tlsv1_1 | boost::asio::ssl::context::single_dh_use);
    // The calls that report through an error code are used so that each failure can name the
    // option and file it came from.
    boost::system::error_code error;
    context.use_certificate_chain_file(cert, error);
    if (error)
        throw ptztools::SetupError("--tls-cert " + cert + ": " + error.message());
    // Loaded after the certificate: OpenSSL then compares the two, and a key that does not belong
    // to the certificate is reported here, under --tls-key.
    context.use_private_key_file(key, boost::asio::ssl::context::pem, error);
    if (error)
        throw ptztools::SetupError("--tls-key " + key + ": " + error.message());
}
#endif

// Runs one gateway from set-up to exit and returns its exit status; a failing set-up throws
// instead. The options come by value because the default camera is added to them. When adding a
// local, put it after all that it refers to, since locals are destroyed in reverse order.
int run(Options options, const ptzonvif::GatewayHooks &hooks)
{
    // Comes first because the duplicate check and streamUris() both read this list.
    if (options.cameras.empty())
        options.cameras.push_back(1);
    // The set drops repeats, so its size differs when a camera was named twice: {1, 2, 1} gives 2
    // against 3 and is refused.
    if (std::set<int>(options.cameras.begin(), options.cameras.end()).size() !=
        options.cameras.size())
        throw ptztools::SetupError("--camera: each camera once");
    // The parser demands the option but would take an empty value for it.
    if (options.user.empty())
        throw ptztools::SetupError("--user: the user name must not be empty");
    const tcp::endpoint endpoint =
        ptztools::listenEndpoint(ptztools::parseListenSpec(options.listen));
    const auto uris = streamUris(options);
    // The two sides differ just when one file is given without the other.
    if (options.tlsCert.empty() != options.tlsKey.empty())
        throw ptztools::SetupError("--tls-cert and --tls-key go together");
    const bool tls = !options.tlsCert.empty();
    const std::string scheme = tls ? "https" : "http";
#if PTZONVIF_TLS
    // Made even when TLS is off, and declared ahead of the server so that it outlives it.
    boost::asio::ssl::context tlsContext(boost::asio::ssl::context::tls_server);
    if (tls)
        loadTls(tlsContext, options.tlsCert, options.tlsKey);
#else
    if (tls)
        throw ptztools::SetupError("--tls-cert and --tls-key: the Windows build of ptzonvif serves "
                                   "no TLS (it has no OpenSSL); serve plain HTTP behind a TLS "
                                   "proxy, or run the Linux build for HTTPS");
#endif
    // Read once, at start: the same password checks the SOAP tokens here and the page's HTTP
    // Digest below, so a changed file takes effect at the next start.
    const std::string password = ptzonvif::readPasswordFile(options.passwordFile, say);
    ptzonvif::UsernameTokenCheck credentials(options.user, password);

    // Declared before the runtime, which calls through its api() until the end, so the library is
    // released after the runtime is gone. The questions to the driver that follow are asked before
    // the line is opened; an unusable driver ends set-up with the line untouched.
    ptztools::DriverLibrary driver(ptztools::chooseDriver(options.library));
    const ptztools::Capabilities caps =
        ptztools::readCapabilities(driver.api().getCapabilities(nullptr));
    if (!caps.wellFormed())
        throw ptztools::SetupError("the driver's capabilities are not readable: " + caps.problem);
    // The list may be null or begin with null; either gives the general name. The first entry
    // names the device in the log, in the ONVIF description and in its serial.
    const char *const *models = driver.api().getModelList(nullptr);
    const std::string model = models != nullptr && models[0] != nullptr ? models[0] : "PTZ camera";
    const ptztools::AxisSteps panSteps =
        ptztools::probeSpeedSteps(driver.api(), ptztools::Axis::Pan);
    const ptztools::AxisSteps tiltSteps =
        ptztools::probeSpeedSteps(driver.api(), ptztools::Axis::Tilt);
    const ptzonvif::VelocityMap velocity(panSteps, tiltSteps);
    // Later code takes panSpeeds().front() as the slowest pan speed, which needs a list that is
    // not empty.
    if (velocity.panSpeeds().empty() || velocity.tiltSpeeds().empty())
        throw ptztools::SetupError("the driver moves at no pan or tilt speed the probe finds");
    // Stays empty without --calibration. Whether its list of cameras is empty later decides if the
    // ONVIF device and the page are given positions at all.
    ptztools::LineCalibration calibration;
    if (!options.calibration.empty()) {
        try {
            calibration = ptztools::readCalibration(options.calibration);
        } catch (const ptztools::CalibrationError &e) {
            throw ptztools::SetupError(std::string("--calibration: ") + e.what());
        }
        // A camera the file leaves out is no error: it keeps its continuous moves and has no
        // position. With cameras 1, 2 and 3 and a file for 1 and 3, the log says positions are
        // kept for 1, 3 and not for 2.
        std::vector<int> kept, notKept;
        for (const int camera : options.cameras)
            (calibration.find(camera) != nullptr ? kept : notKept).push_back(camera);
        say("positions kept for cameras " + (kept.empty() ? std::string("none") : joined(kept)) +
            (notKept.empty() ? std::string()
                             : "; not for " + joined(notKept) + ", which " + options.calibration +
                                   " does not calibrate"));
    }

    // The sockets, timers and posted work below share this loop. It is declared before the objects
    // that hold it, so it is destroyed after them.
    boost::asio::io_context io;
    // What requests cause, escaped and rate-limited: no peer can forge a
    // line, reach the terminal or flood the log.
    ptzonvif::RateLimitedLog requestLog(writeLogLine, {});
    // Passed around in place of the log itself, because a std::function copies what it is given:
    // through this reference the session log, the server and the others draw on one rate limit
    // instead of one each.
    const auto logRequest = [&](const std::string &line) { requestLog(line); };
    ptzonvif::SessionLog sessionLog(logRequest);
    // Without the driver's line settings the line cannot be opened: the
    // runtime refuses such a driver.
    ptztools::HostRuntime runtime(io, driver.api(), caps, {options.port, {}, std::nullopt, true},
                                  sessionLog);
    ptztools::HostSession &session = runtime.session();
    say("line " + options.port + " open at " +
        ptztools::formatLineSettings(runtime.lineSettings()) + "; driver " + model + ", cameras " +
        joined(options.cameras) + ", refresh every " +
        std::to_string(runtime.refreshInterval().count()) + " ms");
    // The estimate reads every telegram the line took, from the time the
    // line scheduler says it is complete on the line.
    ptzonvif::PositionTracker tracker(calibration, std::chrono::steady_clock::now());
    // The tracker gets two times, the present one and the one when the telegram's last byte is
    // out. The second can lie in the future, as bytes may still be going out when this is called.
    runtime.scheduler().onTelegramOnLine(
        [&tracker](int, std::string_view bytes, std::chrono::steady_clock::time_point complete) {
            tracker.telegram(bytes, std::chrono::steady_clock::now(), complete);
        });

    // Every way out (a signal, a lost or failing line, an internal error)
    // leaves through the tools' one exit policy: the cameras that moved or
    // focused are stopped and the stops drained onto the line, then the loop
    // ends.
    std::unique_ptr<ptzonvif::HttpServer> server;
    // These are filled in only as set-up reaches them, and some depend on --web or --discovery.
    // They are declared here because the leaving callback refers to them and can run before they
    // exist, so it tests each pointer. The page's gateway is declared after the control, digest
    // and health it is built on, and is thus destroyed before them.
    std::unique_ptr<ptzonvif::DiscoveryResponder> discovery;
    std::unique_ptr<ptzonvif::LineHealth> health;
    std::unique_ptr<ptzonvif::WebControl> control;
    std::unique_ptr<ptzonvif::DigestAuth> digest;
    std::unique_ptr<ptzonvif::WebGateway> web;
    // Runs when a way out has been chosen and before the cameras are stopped; it relies on
    // wayOut() being set by then and reads it without a test. The reason goes in brackets after
    // the description, except for an ordinary finish.
    runtime.onLeaving([&] {
        const ptztools::WayOut &way = *runtime.policy().wayOut();
        say("stopping every camera: " + way.describe() +
            (way.message.empty() || way.kind == ptztools::WayOut::Kind::Finished
                 ? std::string()
                 : " (" + way.message + ")"));
        // The exit policy stops every camera next: the pages' sockets,
        // closed with the server, move and stop none themselves.
        if (control)
            control->shutDown();
        if (web)
            web->close();
        // Closed before the stops go out, so that no new request can set a camera moving again
        // behind its stop.
        if (server)
            server->close();
        if (discovery)
            discovery->close();
    });
    // Runs after the stops were tried. A line failure here means some stops may not have arrived,
    // so the cameras that may still be moving are named for whoever has to look after them.
    runtime.onStopped([&] {
        const ptztools::StopOutcome &outcome = runtime.policy().outcome();
        if (outcome.lineFailure)
            say("the line failed while stopping: " + *outcome.lineFailure +
                (outcome.mayBeMoving.empty() ? std::string()
                                             : "; may still be moving: cameras " +
                                                   ptztools::cameraList(outcome.mayBeMoving)));
        requestLog.flush();
    });
    const auto leave = [&](const ptztools::WayOut &way) { runtime.leave(way); };
    // Whoever runs the gateway from outside stops taking its way out before
    // the loop goes, however run() ends.
    struct Ended {
        const ptzonvif::GatewayHooks &hooks;
        // A destructor, so that the hook is called on a normal return and also when a later set-up
        // step throws. Declared after the loop, it runs before the loop is destroyed: the function
        // given to hooks.serving posts to that loop and must not be used afterwards.
        ~Ended()
        {
            // Empty when the gateway runs from the command line, where main() passes no hooks.
            if (hooks.ended)
                hooks.ended();
        }
    } ended{hooks};
    runtime.scheduler().onOverload([](const std::string &warning) { say("warning: " + warning); });
    ptzonvif::LineCameras cameras(
        io, session, runtime.scheduler(),
        [&](const std::string &message) {
            if (runtime.reconnectingLine() != nullptr)
                return; // the line tells its loss, and comes back
            // Leaving from inside a driver call's failure would re-enter the
            // session: leave it to the loop.
            boost::asio::post(io, [&, message] { leave(ptztools::WayOut::lineFailed(message)); });
        },
        velocity.panSpeeds().front());
    // A serial device server's line that drops is opened again: a gateway
    // running as a service outlives the server's restarts and the network's
    // outages.
    if (ptztools::ReconnectingLine *line = runtime.reconnectingLine()) {
        // Whole seconds, with the rest cut off: 1500 ms reads "1 s".
        const auto inSeconds = [](std::chrono::milliseconds pause) {
            return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(pause).count()) +
                   " s";
        };
        // Three events, in this order: the line is lost, a later attempt failed, the line is back.
        // Only the first and the last touch the cameras.
        line->setEvents(
            {[&, inSeconds](const std::string &why, std::chrono::milliseconds pause) {
                 say("the line is lost: " + why +
                     "; moves are refused until it is back; reconnecting in " + inSeconds(pause));
                 cameras.lineLost(why);
             },
             [&, inSeconds](const std::string &why, std::chrono::milliseconds pause) {
                 // Nothing more to do for the cameras: their motions were ended when the loss was
                 // reported, and new moves are refused meanwhile.
                 say("the line is still down: " + why + "; next attempt in " + inSeconds(pause));
             },
             [&] {
                 say("the line " + options.port +
                     " is back: every camera that moved gets its stop first");
                 // The session is told first, since its call is the argument: it returns the
                 // cameras whose state is unknown, and those get a real stop even though the
                 // gateway believes them idle.
                 cameras.lineRestored(session.lineRestored());
             }});
    }
    // The runtime is started before the first camera calls, which are the selections and then the
    // stops.
    runtime.start();
    for (const int camera : options.cameras) {
        // A warning is only logged; the gateway goes on with the other cameras.
        const ptztools::CallRecord selected = session.selectCamera(camera);
        if (!selected.warning.empty())
            say("warning: " + selected.warning);
    }
    // Whatever the cameras were doing before the gateway started (a crash, a
    // restart, another host), each gets a stop before the first request.
    for (const int camera : options.cameras)
        cameras.stop(camera, true, true);

    const auto stepSpeeds = ptztools::StepSpeeds::fromProbe(panSteps, tiltSteps);
    // The telegrams of 26 and 18 bytes make 44 bytes, or 440 bits at ten bits a byte on the wire.
    // At 9600 baud that is 45833 microseconds, about 46 ms, with the integer division dropping the
    // rest; a faster line shortens it in proportion.
    ptztools::MoveTiming timing;
    // From a call to the camera acting on all of it: the wire time of a
    // pan/tilt and a zoom telegram, which a call sends while both move.
    timing.latency =
        std::chrono::microseconds((26LL + 18) * 10 * 1000000 / runtime.lineSettings().baud);
    // Made even when no camera is calibrated; it is kept from the device and the page by handing
    // them a null pointer instead.
    ptzonvif::CameraPositions positions(io, cameras, tracker, stepSpeeds,
                                        std::chrono::milliseconds(options.maxMoveMs), timing,
                                        logRequest);
    // Homing is asked for after the initial stop of the same camera, so that the stop does not end
    // it. Cameras without a calibration, or whose calibration does not ask for it, stay where they
    // are.
    for (const int camera : options.cameras)
        if (const ptztools::CameraCalibration *c = calibration.find(camera);
            c != nullptr && c->homeOnStart)
            positions.home(camera);

    // Filled in two steps: the host, scheme and serial have to wait until the server is bound,
    // because they depend on the real port.
    ptzonvif::DeviceDescription description;
    description.manufacturer = "ptzonvif";
    description.model = model;
    description.firmware = ptztools::kToolVersion;
    // With no separator in the path find_last_of() gives npos, and npos + 1 wraps to 0, so the
    // whole path is kept as the name.
    description.hardwareId = driver.path().substr(driver.path().find_last_of(kPathSeparators) + 1);
    description.cameras = options.cameras;
    description.streamUris = uris;
    // No presets: the driver accepts its preset commands and sends the camera
    // nothing, so a preset "set" or "gone to" here would be a claim, not a deed.
    description.maxMove = std::chrono::milliseconds(options.maxMoveMs);
    // A calibrated camera's presets are the gateway's own, as many as the
    // driver numbers.
    description.positionPresets = caps.presetFirst && caps.presetLast
                                      ? *caps.presetLast - *caps.presetFirst + 1
                                      : ptzonvif::kPositionPresets;

    ptzonvif::HttpLimits limits;
    if (options.web)
        limits.maxPerPeer = kPerPeerWithPage;
    // The server has to be bound before the device can be described, yet the device is what
    // answers requests. So it starts with a handler that returns an empty reply, and setHandler()
    // puts the real one in before the loop runs.
    server = std::make_unique<ptzonvif::HttpServer>(
        io, endpoint, limits,
        [](const ptzonvif::HttpRequestView &) { return ptzonvif::HttpReply{}; }, logRequest);
#if PTZONVIF_TLS
    if (tls)
        server->serveTls(tlsContext);
#endif
    // Asked of the socket rather than taken from the option, since a port of 0 becomes a real one
    // only by binding.
    const tcp::endpoint bound = server->localEndpoint();
    // An IPv6 address goes in square brackets, or its own colons could not be told from the one
    // before the port.
    const std::string hostPort = (bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                                          : bound.address().to_string()) +
                                 ":" + std::to_string(bound.port());
    description.fallbackHost = hostPort;
    description.scheme = scheme;
    // Derived from names, not drawn at random: the same model, address and line give the same
    // serial after a restart, so clients recognise the device. A change in any of the three, the
    // port included, makes it a new device to them.
    description.serial = ptzonvif::nameBasedUuid(model + " " + hostPort + " " + options.port);
    ptzonvif::OnvifDevice device(description, velocity, cameras, credentials, logRequest,
                                 calibration.cameras.empty() ? nullptr : &positions);
    // The page works on the same cameras, velocity map and positions as the ONVIF device, so a
    // move from one side acts on the state the other side sees.
    if (options.web) {
        health = std::make_unique<ptzonvif::LineHealth>(runtime.lineSettings());
        session.addSink(*health);
        control = std::make_unique<ptzonvif::WebControl>(
            io, cameras, velocity, options.cameras,
            ptzonvif::HoldSettings{.maxMove = std::chrono::milliseconds(options.maxMoveMs),
                                   .takeOver =
                                       [&positions](int camera) {
                                           // A hold on the page takes the camera over from a
                                           // position move still running. Only calibrated cameras
                                           // can have one, so the others are passed by.
                                           if (positions.calibration(camera) != nullptr)
                                               positions.cancel(camera);
                                       }},
            calibration.cameras.empty() ? nullptr : &positions);
        // The last argument is the realm, which HTTP Digest hashes together with the user and
        // password; changing it makes browsers ask for the password again.
        digest = std::make_unique<ptzonvif::DigestAuth>(options.user, password, "ptzonvif");
        web =
            std::make_unique<ptzonvif::WebGateway>(io, *control, *digest, *health, tls, logRequest);
        // Upgrade requests for the page's socket come through here, apart from the handler set
        // below, which answers a request with one reply.
        server->serveGet([&](const ptzonvif::HttpRequestView &request) {
            return web->upgrade(request, std::chrono::system_clock::now());
        });
    }
    // Sorts requests by path. Under the service prefix they go to the ONVIF device; with the page
    // on, the rest go to the page. Without it every POST goes to the device, whatever its path.
    server->setHandler([&](const ptzonvif::HttpRequestView &request) {
        // The wall clock, not the steady one, because a WS-UsernameToken carries its creation as a
        // UTC time.
        const auto now = std::chrono::system_clock::now();
        // substr() shortens itself to a target shorter than the prefix, so such a target compares
        // unequal and does not throw.
        const bool onvif = request.target.substr(0, ptzonvif::kServicePathPrefix.size()) ==
                           ptzonvif::kServicePathPrefix;
        if (web && !onvif)
            return web->handle(request, now);
        // Also holds with the page on: a GET under the service prefix ends here and is not passed
        // to the page.
        if (request.method != "POST")
            return ptzonvif::HttpReply{
                405, "SOAP requests use POST\n", "text/plain", {{"Allow", "POST"}}};
        return device.handle({request.target, request.body, request.host, request.peer, now});
    });
    // A warning only. A wildcard address is not loopback either, so listening on every interface
    // is told too.
    if (!bound.address().is_loopback())
        say("listening beyond loopback, as asked: every host that reaches " + hostPort +
            " may try the password");

    if (options.discovery) {
        // The identity uses the serial from the description, so discovery and the ONVIF device
        // name the same unit. Its service addresses are added one by one, for each address
        // deviceAddresses() finds for the bound endpoint.
        ptzonvif::DiscoveryIdentity identity{"urn:uuid:" + description.serial, device.scopes(), {}};
        for (const std::string &address : ptzonvif::deviceAddresses(bound))
            identity.xaddrs.push_back(scheme + "://" + address +
                                      std::string(ptzonvif::kDevicePath));
        discovery = std::make_unique<ptzonvif::DiscoveryResponder>(
            io, bound.address(), static_cast<unsigned short>(options.discoveryPort), identity,
            logRequest);
        // The port comes from the responder, as --discovery-port 0 leaves the choice to the
        // system.
        std::cout << "discovery on udp port " << discovery->port() << std::endl;
    }
    // The line the tests and scripts wait for.
    if (web)
        std::cout << "control page on " << scheme << "://" << hostPort << "/" << std::endl;
    // Printed last, so a script that waits for it has already been given the discovery port and
    // the page's address. std::endl flushes, as output into a pipe would otherwise sit in the
    // buffer.
    std::cout << "listening on " << scheme << "://" << hostPort << ptzonvif::kDevicePath
              << std::endl;
    // Gives the outside a function that ends the gateway. It may be called on another thread, such
    // as a service's control handler, so it only posts and the leaving itself happens on the loop.
    // The reason is copied into the posted work, while the loop and leave() are held by reference.
    if (hooks.serving)
        hooks.serving([&io, &leave](const ptztools::WayOut &way) {
            boost::asio::post(io, [&leave, way] { leave(way); });
        });

    try {
        io.run();
    } catch (const std::exception &e) {
        say(std::string("error: ") + e.what());
        // Clears a stopped state in case the loop has one, so that it can be run again to get the
        // stops out after the error.
        io.restart();
        leave(ptztools::WayOut::internalError(e.what()));
    }
    // Reached whichever way the loop ended, also after the error branch above has already left
    // with its own reason.
    leave(ptztools::WayOut::finished("the gateway ends"));
    return runtime.exitStatus(false);
}

// The gateway with its set-up's failures told: exit status 2.
int runGateway(Options options, const ptzonvif::GatewayHooks &hooks)
{
    // By the time a handler prints its message, run()'s locals are gone: the ended hook was called
    // and the runtime destroyed. The last handler takes whatever the named types do not.
    try {
        return run(std::move(options), hooks);
    } catch (const ptztools::SetupError &e) {
        say(std::string("error: ") + e.what());
    } catch (const ptztools::PortError &e) {
        say(std::string("error: ") + e.what());
    } catch (const boost::system::system_error &e) {
        say(std::string("error: ") + e.what());
    } catch (const std::exception &e) {
        say(std::string("error: ") + e.what());
    }
    return kSetupFailed;
}

} // namespace

namespace {

// The gateway's command line, into `options` (and --version into
// `showVersion`).
std::unique_ptr<CLI::App> gatewayApp(Options &options, bool &showVersion)
{
    // The parser keeps references to `options` and `showVersion` and writes to them while parsing,
    // so both must outlive it. main() and the Windows service share this one definition and
    // therefore take the same options.
    auto owned = std::make_unique<CLI::App>(
        "ptzonvif: the cameras on one serial line as one ONVIF device with PTZ "
        "(Device, Media and PTZ services, WS-UsernameToken digest authentication)",
        "ptzonvif");
    CLI::App &app = *owned;
    app.add_option("LIBRARY", options.library, kLibraryHelp);
    // Required, like --user and --password-file. --version alone still works because main() lets a
    // missing option pass in that case.
    app.add_option("--port", options.port, kPortHelp)->required()->check(ptztools::portText());
    app.add_option("--camera", options.cameras,
                   "bus address of a camera on the line, 0 to 99 (repeatable; "
                   "1 by default)")
        ->check(ptztools::cameraNumber())
        ->allow_extra_args(false); // one value each time: what follows may be LIBRARY
    app.add_option("--listen", options.listen,
                   "HOST:PORT to serve ONVIF on (default 127.0.0.1:8080; beyond loopback only "
                   "when given)")
        ->check(ptztools::listenText());
    app.add_option("--user", options.user, "the one user name clients authenticate with")
        ->required();
    app.add_option("--password-file", options.passwordFile, kPasswordFileHelp)->required();
    // Repeatable like --camera, with one value each time for the same reason.
    app.add_option("--stream-uri", options.streamUris,
                   "N=URI: camera N's video as an RTSP address, returned by GetStreamUri")
        ->allow_extra_args(false);
    // At least 1 ms and at most ten minutes, so a continuous move cannot be configured to go
    // without a timeout.
    app.add_option("--max-move-ms", options.maxMoveMs,
                   "longest continuous move without renewal (default 10000)")
        ->check(CLI::Range(1, 600000));
    app.add_flag("--web", options.web,
                 "serve the control page at / with its socket and the JSON API under /api, "
                 "behind HTTP Digest authentication with --user and the password");
    CLI::Option *tlsCert = app.add_option(
        "--tls-cert", options.tlsCert,
        "serve HTTPS, ONVIF and the page alike: this PEM certificate chain (with --tls-key)");
    CLI::Option *tlsKey =
        app.add_option("--tls-key", options.tlsKey, "the PEM private key of --tls-cert");
#if !PTZONVIF_TLS
    // Not in the Windows build: not shown (the parser still takes them, from
    // the command line or the file, so that the refusal says why).
    tlsCert->group("");
    tlsKey->group("");
#else
    (void)tlsCert;
    (void)tlsKey;
#endif
    app.add_option("--calibration", options.calibration,
                   "calibration file of the line's domes (TOML, docs/position.md): the gateway "
                   "then keeps each calibrated camera's position and offers absolute and "
                   "relative moves, presets and a home position for it")
        ->type_name("FILE");
    app.add_flag("--discovery", options.discovery, "answer WS-Discovery probes (UDP 3702)");
    // The range makes the later cast to unsigned short lossless.
    app.add_option("--discovery-port", options.discoveryPort,
                   "UDP port for WS-Discovery (default 3702; 0 for any)")
        ->check(CLI::Range(0, 65535));
    ptzonvif::addConfigFile(app, "read the options from this TOML file: each key a long option "
                                 "without its --, the driver library as library; the command "
                                 "line wins over the file");
    app.footer(kFooter);
    app.add_flag("--version", showVersion,
                 "print ptzonvif's version, and with LIBRARY the driver's models and version");
    ptztools::useToolHelp(app);
    return owned;
}

#ifdef _WIN32
// `ptzonvif service install|uninstall|run NAME ...`: the gateway of one line
// as a Windows service (windows_service.h).
int serviceCommand(std::vector<std::string> arguments)
{
    CLI::App app{"ptzonvif service: the gateway of one line as a Windows service, started with "
                 "Windows and stopped (every camera's stop first) with it",
                 "ptzonvif service"};
    // Shared by the three subcommands, which is harmless as exactly one of them can be given.
    std::string name, config, log;
    // A CLI11 validator returns an empty string to accept a value and the error text to refuse it.
    const auto serviceName = CLI::Validator(
        [](const std::string &text) -> std::string {
            // The name also becomes the default log's file name, NAME.log, and the permitted
            // characters hold no path separator, dot or space: "dome-1" passes, "dome 1" does not.
            const bool clean =
                !text.empty() && text.size() <= 64 &&
                std::all_of(text.begin(), text.end(), [](char c) {
                    // isalnum() is undefined for negative values other than EOF, which a plain
                    // char above 0x7f can be; hence the cast.
                    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
                });
            return clean ? std::string() : "a service's name is 1 to 64 letters, digits, - and _";
        },
        "NAME");
    const auto addName = [&](CLI::App *command) {
        command->add_option("NAME", name, "the service's name: letters, digits, - and _")
            ->required()
            ->check(serviceName);
    };
    CLI::App *install = app.add_subcommand(
        "install", "register the gateway of FILE as the service NAME, started with Windows "
                   "(as administrator)");
    addName(install);
    install
        ->add_option("--config", config,
                     "the gateway's configuration file (TOML, as ptzonvif --config), read "
                     "each time the service starts")
        ->required()
        ->type_name("FILE");
    install
        ->add_option("--log", log,
                     "the file the service appends what the gateway says to (default: "
                     "NAME.log beside the configuration file)")
        ->type_name("FILE");
    CLI::App *uninstall = app.add_subcommand(
        "uninstall", "stop the service NAME (every camera's stop first) and remove it (as "
                     "administrator)");
    addName(uninstall);
    CLI::App *runCommand = app.add_subcommand(
        "run", "what the service control manager starts: the gateway of FILE as the service NAME");
    addName(runCommand);
    runCommand->add_option("--config", config, "the gateway's configuration file")
        ->required()
        ->type_name("FILE");
    // Required here though optional for install: the default log is worked out at installation.
    runCommand->add_option("--log", log, "the file the gateway's words are appended to")
        ->required()
        ->type_name("FILE");
    // Exactly one subcommand; the code after parsing relies on it when it takes whatever is
    // neither install nor uninstall as run.
    app.require_subcommand(1);
    app.footer(R"(Examples (an administrator's cmd):
  ptzonvif service install dome --config C:\ProgramData\ptzonvif\dome.toml
  sc start dome
  sc stop dome             # every camera is stopped first
  ptzonvif service uninstall dome
Exit status: 0 done, 2 usage error or what the service control manager refused.)");
    ptztools::useToolHelp(app);
    try {
        // CLI11 parses a vector from its back, so the words are reversed and the two already used
        // end up last: {ptzonvif, service, install, dome} becomes {dome, install}. main() comes
        // here only with at least two words, so the resize cannot go below zero.
        std::reverse(arguments.begin(), arguments.end());
        arguments.resize(arguments.size() - 2); // the program's name and "service"
        app.parse(arguments);
    } catch (const CLI::ParseError &e) {
        return ptztools::endParse(app, e);
    }
    if (install->parsed())
        return ptzonvif::installService(
            name, config, log.empty() ? ptzonvif::defaultServiceLog(name, config) : log);
    if (uninstall->parsed())
        return ptzonvif::uninstallService(name);
    // The service's gateway takes its options from the configuration file alone, parsed at the
    // time the service starts. The hooks passed in let the service end the gateway from outside.
    return ptzonvif::runService(name, log, [&config](const ptzonvif::GatewayHooks &hooks) {
        Options options;
        bool showVersion = false;
        const std::unique_ptr<CLI::App> gateway = gatewayApp(options, showVersion);
        try {
            // Stands for "--config FILE", back to front as CLI11 expects it.
            gateway->parse(std::vector<std::string>{config, "--config"});
        } catch (const CLI::ParseError &e) {
            return ptztools::endParse(*gateway, e);
        }
        return runGateway(std::move(options), hooks);
    });
}
#endif

} // namespace

// Parses the command line and hands it to the gateway, to the version printer or, on Windows, to
// the service commands. The try block spans the whole function, so failures outside the gateway's
// own handlers still end in a message and an exit status.
int main(int argc, char **argv)
try {
    ptztools::ignoreWriteSignals();
    std::vector<std::string> arguments = ptztools::programArguments(argc, argv);
#ifdef _WIN32
    // Only the first word counts, and its presence is tested before it is read. A later "service"
    // is left to the parser as an ordinary argument.
    if (arguments.size() > 1 && arguments[1] == "service")
        return serviceCommand(std::move(arguments));
#endif
    Options options;
    bool showVersion = false;
    const std::unique_ptr<CLI::App> gateway = gatewayApp(options, showVersion);
    CLI::App &app = *gateway;
    // RequiredError derives from ParseError and so has to be caught first. CLI11 stores the values
    // it has parsed before it checks for missing options, which is why showVersion and the library
    // can be relied on when it is thrown.
    try {
        // Reversed because CLI11 takes a vector's last element first; the program's name is then
        // at the back and is dropped.
        std::reverse(arguments.begin(), arguments.end());
        arguments.pop_back(); // the program's name
        app.parse(arguments);
    } catch (const CLI::RequiredError &e) {
        // --version needs none of the options the gateway does.
        if (!showVersion)
            return ptztools::endParse(app, e);
    } catch (const CLI::ParseError &e) {
        return ptztools::endParse(app, e);
    }
    // Tested after a complete command line too, so --version wins over starting the gateway.
    if (showVersion)
        return ptztools::printVersion("ptzonvif", ptztools::namedDriver(options.library));
    // Empty hooks: nobody outside ends this gateway, and run() skips both calls.
    return runGateway(std::move(options), {});
} catch (const std::exception &e) {
    // What no step above took: out of memory, a file system that failed.
    say(std::string("error: ") + e.what());
    return kSetupFailed;
}
