// ptzhost: a reference video host. Loads a driver library of the kivdll_
// interface, runs a session script on it as a host would (refresh timer
// included) and shows every call and every telegram.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "asio.h"
#include "calibrate_mode.h"
#include "camera_number_option.h"
#include "command_line.h"
#include "console.h"
#include "default_driver.h"
#include "descriptor_report.h"
#include "driver_library.h"
#include "driver_version.h"
#include "exit_signals.h"
#include "exit_status.h"
#include "host_report.h"
#include "host_runtime.h"
#include "interactive_host.h"
#include "joystick_options.h"
#include "number_options.h"
#include "output.h"
#include "port_error.h"
#include "port_options.h"
#include "probe_report.h"
#include "queued_output.h"
#include "renderer.h"
#include "script_mode.h"
#include "serial_port_list.h"
#include "setup_error.h"

namespace {

using namespace ptztools;

constexpr const char *kLibraryHelp =
#ifdef _WIN32
    "the driver library (.dll; default: the one PTZ_DRIVER names, else "
    "panasonic_wv_cs850_old.dll beside ptzhost.exe)";
#else
    "the driver library (.so; default: the one PTZ_DRIVER names, else the installed driver)";
#endif

constexpr const char *kScriptCalls = R"(Script calls, one a line:
  camera N             select camera N (instance created on first use)
  params TEXT          parameter text for the next instance created
  move PAN TILT ZOOM   continuous motion; 0 0 0 stops
  exec COMMAND VALUE   numbered command (19 focus, 102/103 presets, 256 refresh)
  event NAME [ACTION]  button event; ACTION defaults to press
  wait MS              let time pass; refreshes go on
  release              release the selected camera
  # comment

)";

#ifdef _WIN32
constexpr const char *kPlatformExamples =
    R"(Examples (cmd; the driver DLL beside ptzhost.exe is the default):
  ptzhost examples\demo.ptz
  type examples\demo.ptz | ptzhost --port COM3
  ptzhost describe panasonic_wv_cs850_old.dll
  ptzhost ports        # the COM ports --port can name
PowerShell:
  Get-Content examples\demo.ptz | .\ptzhost.exe --port COM3
)";
#else
constexpr const char *kPlatformExamples = R"(Examples:
  ptzhost build/default/descr/panasonic_wv_cs850_old/libpanasonic_wv_cs850_old.so examples/demo.ptz
  echo 'camera 1
  move 1201 0 0
  wait 3200
  move 0 0 0' | ptzhost --port /dev/ttyUSB0 libpanasonic_wv_cs850_old.so
  ptzhost describe libpanasonic_wv_cs850_old.so
  ptzhost ports        # the serial ports --port can name
)";
#endif

constexpr const char *kExamples = R"(
Interactive mode (--interactive, or no SCRIPT with standard input a terminal):
  arrows pan/tilt (the same arrow again or space stops; combine for diagonals)
  + -  speed step 0-15      PgUp PgDn or z x  zoom in/out     f n  focus far/near
  m  open/close menu        s  menu S           Enter  OK     (in the menu the
  arrows send NORTH/SOUTH/WEST/EAST; Esc gives them back to pan/tilt)
  digits then g  go to preset     c digits Enter  switch camera     q  quit
  ptzhost --interactive --port /dev/ttyUSB0 libpanasonic_wv_cs850_old.so

Joystick (--joystick [INDEX], interactive mode; the keys keep working):
  left stick pan/tilt: beyond the deadzone (--joystick-deadzone, 8 %) the
  travel, through the curve (--joystick-curve linear|exponential), is shared
  evenly among the speed steps the loaded driver reaches, full deflection its
  fastest (--joystick-max-step lowers it); a new motion only when the step
  changes, at most one per --joystick-interval-ms (100)
  triggers or right stick zoom   LB/RB focus near/far   Back next camera open
  Start menu: the D-pad sends NORTH/SOUTH/WEST/EAST, A sends OK
  No joystick at hand: ctest -R Joystick drives the path on SDL's virtual
  controllers; without one connected the mode starts and picks one up later.
  ptzhost --joystick --joystick-curve exponential --port /dev/ttyUSB0 lib.so

Ports: a device path, tcp:HOST:PORT (raw TCP to a serial device server) or
rfc2217:HOST:PORT (telnet with RFC 2217 com port control; the host sets the
driver's line settings on the server's port).

Whatever ends the host (the end of the script, q, Ctrl-C, SIGTERM, SIGHUP,
SIGQUIT, a failed output or line, an internal error) it first stops pan,
tilt, zoom and focus of every camera that moved or focused.
Exit status: 0 done, 1 a script line failed, 2 usage, set-up, port or output
failure, 128 + N after signal N (130 Ctrl-C, 143 SIGTERM, 129 a lost
terminal); 141, as after SIGPIPE, and nothing said when the reader goes of
what only prints (describe, ports, --help, --version: ptzhost describe | head).)";

int fail(const std::string &message)
{
    std::cerr << "ptzhost: error: " << message << '\n';
    return kStatusFailed;
}

struct Options {
    std::string library;
    std::string script;
    std::string port;
    std::string record;
    int refreshMs = 0;
    bool json = false;
    bool interactive = false;
    int camera = 1;
    int keyRepeatMs = ptztools::kDefaultKeyRepeatMs;
    std::optional<ptztools::JoystickChoice> joystick;
    std::vector<std::string> extraEvents;
    std::string calibrationFile;
    std::vector<int> panSteps{6, 9, 12, 15}, tiltSteps{9, 15};
};

int calibrate(const Options &options)
{
    ptztools::DriverLibrary driver(options.library);
    const ptztools::Capabilities caps =
        ptztools::readCapabilities(driver.api().getCapabilities(nullptr));
    asio::io_context io;
    return ptztools::runCalibrateMode(io, {driver.api(),
                                           caps,
                                           {options.port, options.record, std::nullopt},
                                           options.camera,
                                           options.calibrationFile,
                                           options.panSteps,
                                           options.tiltSteps});
}

int describe(const Options &options)
{
    ptztools::DriverLibrary driver(options.library);
    ptztools::FileOutput out(stdout, "standard output");
    auto renderer = ptztools::makeRenderer(options.json, out);
    ptztools::HostReport report(*renderer);
    report.note(options.json ? "describe " + options.library : "driver " + options.library);
    ptztools::Capabilities caps = ptztools::reportDescriptors(driver.api(), report);
    ptztools::reportProbes(driver.api(), caps, report, options.extraEvents);
    return ptztools::printedStatus(out, fail);
}

int runSession(const Options &options)
{
    ptztools::DriverLibrary driver(options.library);
    ptztools::asio::io_context io;
    // The full screen is the interactive mode's report; what the set-up
    // says is not printed under it.
    std::ostringstream setupNotes;
    ptztools::StreamOutput notesOutput(setupNotes);
    // A reader that stops reading holds up no telegram, timer or signal.
    ptztools::QueuedOutput standardOutput(io, stdout, "standard output");
    auto renderer = ptztools::makeRenderer(
        options.json,
        options.interactive ? static_cast<ptztools::Output &>(notesOutput) : standardOutput);
    ptztools::HostReport report(*renderer);
    ptztools::Capabilities caps = ptztools::reportDescriptors(driver.api(), report);

    ptztools::HostSetup setup{options.port, options.record, std::nullopt};
    if (options.refreshMs != 0)
        setup.refresh = std::chrono::milliseconds(options.refreshMs);

    if (options.interactive) {
        ptztools::InteractiveOptions interactive;
        interactive.camera = options.camera;
        interactive.line = options.port.empty() ? "no port" : "port " + options.port;
        interactive.keyRepeat = std::chrono::milliseconds(options.keyRepeatMs);
        interactive.joystick = options.joystick;
        return ptztools::runInteractive(io, driver.api(), caps, setup, interactive);
    }

    const ScriptMode mode{driver.api(), caps, setup, options.script};
    return runScriptMode(io, mode, report, standardOutput);
}

} // namespace

int main(int argc, char **argv)
try {
    ptztools::ignoreWriteSignals();
    CLI::App app{"ptzhost: drive a pan-tilt-zoom driver library as a video host does, and show "
                 "every call and every telegram it sends.",
                 "ptzhost"};
    app.footer(ptztools::platformText(std::string(kScriptCalls) + kPlatformExamples + kExamples));
    Options options;
    app.add_flag("--json", options.json, "print one JSON object per line");
    app.add_option("--port", options.port,
                   "also write the telegrams to this line: a serial device, tcp:HOST:PORT or "
                   "rfc2217:HOST:PORT (line settings from the driver's capabilities)")
        ->type_name("PORT")
        ->check(ptztools::portText());
    app.add_option("--record", options.record,
                   "also write the bytes sent, with their times, to FILE (a capture "
                   "that ptzmon reads back)")
        ->type_name("FILE");
    app.add_option("--refresh-ms", options.refreshMs,
                   "refresh interval in ms (default: the driver's timer interval)")
        ->type_name("MS")
        ->check(wholeNumber(1, 3600000, "milliseconds"));
    auto *interactiveFlag =
        app.add_flag("--interactive", options.interactive,
                     "drive the camera from the keyboard on a full screen (the default when "
                     "standard input is a terminal and no SCRIPT is given)");
    app.add_option("--camera", options.camera,
                   "interactive mode: the camera address to start on, 0 to 99")
        ->type_name("N")
        ->capture_default_str()
        ->check(ptztools::cameraNumber());
    app.add_option("--key-repeat-ms", options.keyRepeatMs,
                   "interactive mode: a motion key pressed again within MS is being held, "
                   "not pressed a second time to stop (0: every press counts)")
        ->type_name("MS")
        ->capture_default_str()
        ->check(wholeNumber(0, 10000, "milliseconds"));
    ptztools::JoystickCommandLine joystick(app);
    app.add_option("LIBRARY", options.library, kLibraryHelp)->type_name("PATH");
    auto *scriptOption =
        app.add_option("SCRIPT", options.script, "the session script (default: standard input)")
            ->type_name("FILE");
    interactiveFlag->excludes(scriptOption);

    CLI::App *describeCommand = app.add_subcommand(
        "describe", "probe the driver: descriptors, speed steps, commands, events");
    describeCommand->add_option("LIBRARY", options.library, kLibraryHelp)->type_name("PATH");
    describeCommand->add_option("--event", options.extraEvents, "another event name to try")
        ->type_name("NAME");
    describeCommand->add_flag("--json", options.json, "print one JSON object per line");
    describeCommand->footer("Example:\n  ptzhost describe libpanasonic_wv_cs850_old.so");
    CLI::App *portsCommand = app.add_subcommand(
        "ports", "list the serial ports that --port can name, with the adapters' names");
    portsCommand->add_flag("--json", options.json, "print one JSON object per line");
    CLI::App *calibrateCommand = app.add_subcommand(
        "calibrate", "time known turns of a dome at chosen speed steps and write its "
                     "calibration file (docs/position.md)");
    calibrateCommand->add_option("LIBRARY", options.library, kLibraryHelp)->type_name("PATH");
    calibrateCommand
        ->add_option("--port", options.port,
                     "the line: a serial device, tcp:HOST:PORT or rfc2217:HOST:PORT")
        ->type_name("PORT")
        ->required()
        ->check(ptztools::portText());
    calibrateCommand->add_option("--camera", options.camera, "the camera, 0 to 99")
        ->type_name("N")
        ->capture_default_str()
        ->check(ptztools::cameraNumber());
    calibrateCommand
        ->add_option("--output", options.calibrationFile,
                     "the calibration file; the camera's table in it is made anew, the others "
                     "kept")
        ->type_name("FILE")
        ->required();
    calibrateCommand
        ->add_option("--pan-steps", options.panSteps,
                     "the pan steps to time, a full turn each (default 6,9,12,15)")
        ->delimiter(',')
        ->allow_extra_args(false) // one list each time: what follows may be LIBRARY
        ->check(CLI::Range(0, 15));
    calibrateCommand
        ->add_option("--tilt-steps", options.tiltSteps,
                     "the tilt steps to time, end stop to end stop each (default 9,15)")
        ->delimiter(',')
        ->allow_extra_args(false) // one list each time: what follows may be LIBRARY
        ->check(CLI::Range(0, 15));
    calibrateCommand->footer(
        "Example:\n  ptzhost calibrate --port /dev/ttyUSB0 --camera 1 --output site.toml "
        "libpanasonic_wv_cs850_old.so");
    app.require_subcommand(0, 1);
    bool showVersion = false;
    app.add_flag("--version", showVersion,
                 "print ptzhost's version, and with LIBRARY the driver's models and version");
    ptztools::useToolHelp(app);

    try {
        std::vector<std::string> args = ptztools::programArguments(argc, argv);
        joystick.takeIndex(args);
        std::vector<const char *> pointers;
        for (const auto &arg : args)
            pointers.push_back(arg.c_str());
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError &e) {
        return ptztools::endParse(app, e);
    }
    if (showVersion)
        return ptztools::printVersion("ptzhost", ptztools::namedDriver(options.library));
    if (portsCommand->parsed()) {
        const auto ports = ptztools::listSerialPorts();
        FileOutput out(stdout, "standard output");
        out.write(options.json ? ptztools::formatPortListJson(ports)
                               : ptztools::formatPortList(ports));
        return ptztools::printedStatus(out, fail);
    }
    if (!describeCommand->parsed() && !calibrateCommand->parsed())
        if (const auto slip = ptztools::mistypedSubcommand(app, options.library))
            return fail(*slip);
    // One file named, and it is no library: it is the script, for the
    // driver that PTZ_DRIVER names or the installed one.
    if (!describeCommand->parsed() && options.script.empty() && !options.library.empty() &&
        !ptztools::looksLikeLibrary(options.library))
        std::swap(options.script, options.library);
    if (options.interactive && !options.script.empty())
        return fail("--interactive takes no SCRIPT: the keys drive the camera");
    try {
        options.library = ptztools::chooseDriver(options.library);
    } catch (const ptztools::SetupError &e) {
        std::cerr << "ptzhost: error: " << e.what() << "\nRun with --help for more information.\n";
        return kStatusFailed;
    }
    if (joystick.requested() && (describeCommand->parsed() || !options.script.empty()))
        return fail("--joystick steers in the interactive mode, with no SCRIPT");
    if (joystick.requested()) {
        options.interactive = true;
        options.joystick = ptztools::JoystickChoice{joystick.index(), joystick.options()};
    }
    if (calibrateCommand->parsed()) {
        try {
            return calibrate(options);
        } catch (const std::exception &e) {
            return fail(e.what());
        }
    }
    if (!describeCommand->parsed()) {
        const bool terminal = standardInputIsTerminal();
        if (!options.interactive && options.script.empty() && !options.json && terminal &&
            standardOutputIsTerminal())
            options.interactive = true;
        if (options.interactive && options.json)
            return fail("--json cannot be used with --interactive");
        if (options.interactive && !terminal)
            return fail("--interactive needs a terminal on standard input");
    }
    try {
        return describeCommand->parsed() ? describe(options) : runSession(options);
    } catch (const ptztools::SetupError &e) {
        return fail(e.what());
    } catch (const std::exception &e) {
        return fail(e.what());
    }
} catch (const std::exception &e) {
    // What no step above took: out of memory, a file system that failed.
    return fail(e.what());
}
