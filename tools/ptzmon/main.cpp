// ptzmon: the line monitor and virtual camera. Reads the serial line (a
// device, a file, standard input, or a new pseudo-terminal that a host opens
// as its port), decodes every telegram and keeps the state each camera
// address would be in.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "line_monitor.h"
#include "line_settings.h"
#include "monitor_loop.h"
#include "port_error.h"
#include "posix_fd.h"
#include "pseudo_terminal.h"
#include "serial_port.h"
#include "serial_port_list.h"

namespace {

constexpr int kSetupFailed = 2;
constexpr const char *kCameraLine = "9600,8N1";

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int) { stopRequested = 1; }

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocked poll returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

constexpr const char *kExamples = R"(Examples:
  ptzmon --virtual --link /tmp/camera     # a virtual camera; a host opens /tmp/camera
  ptzmon --port /dev/ttyUSB0              # listen on a real line
  ptzmon recorded.bin                     # decode the bytes ptzhost --record wrote
  ptzmon ports                            # the serial ports --port can name
  ptzhost --record >(ptzmon --json) lib.so script.ptz >/dev/null

Ends at the end of input, or on Ctrl-C, with a summary.
Exit status: 0 success, 2 usage or set-up error.)";

int fail(const std::string &message)
{
    std::cerr << "ptzmon: error: " << message << '\n';
    return kSetupFailed;
}

} // namespace

int main(int argc, char **argv)
{
    CLI::App app{"ptzmon: watch a pan-tilt-zoom camera line, decode every telegram and keep each "
                 "camera's state; or be a virtual camera on a new pseudo-terminal."};
    app.footer(kExamples);
    std::string port, link, file, settingsText = kCameraLine;
    bool virtualCamera = false, json = false;
    int timerMs = 1500;
    auto *portOption = app.add_option("--port", port, "read this serial device")->type_name("PATH");
    auto *virtualOption =
        app.add_flag("--virtual", virtualCamera, "be a virtual camera on a new pseudo-terminal");
    app.add_option("--link", link, "with --virtual: also make this symlink to the terminal")
        ->type_name("PATH")
        ->needs(virtualOption);
    app.add_option("--line", settingsText, "line settings for --port and --virtual")
        ->type_name("SETTINGS")
        ->capture_default_str();
    app.add_option("--timer-ms", timerMs,
                   "the host's timer interval; a motion not renewed within twice it is flagged")
        ->type_name("MS")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600000));
    app.add_flag("--json", json, "print one JSON object per line");
    auto *fileOption = app.add_option("FILE", file, "raw bytes to decode (default: standard input)")
                           ->type_name("FILE");
    portOption->excludes(virtualOption)->excludes(fileOption);
    virtualOption->excludes(fileOption);
    CLI::App *portsCommand = app.add_subcommand(
        "ports", "list the serial ports that --port can name, with the adapters' names");
    portsCommand->add_flag("--json", json, "print one JSON object per line");
    app.require_subcommand(0, 1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        int status = app.exit(e);
        return status == 0 ? 0 : kSetupFailed;
    }
    if (portsCommand->parsed()) {
        const auto ports = ptztools::listSerialPorts();
        std::cout << (json ? ptztools::formatPortListJson(ports) : ptztools::formatPortList(ports));
        return 0;
    }

    try {
        catchStopSignals();
        ptztools::LineSettings settings = ptztools::parseLineSettings(settingsText);
        std::unique_ptr<ptztools::ByteSource> source;
        ptztools::UniqueFd fileFd;
        ptztools::LineMonitor monitor(std::cout, json, std::chrono::milliseconds(timerMs),
                                      std::chrono::steady_clock::now());
        if (!port.empty()) {
            source = ptztools::openSerialPort(port, settings);
        } else if (virtualCamera) {
            auto terminal = std::make_unique<ptztools::PseudoTerminal>(settings);
            std::string path = terminal->terminalPath();
            if (!link.empty()) {
                std::error_code ec;
                if (std::filesystem::is_symlink(link, ec))
                    std::filesystem::remove(link, ec);
                std::filesystem::create_symlink(path, link, ec);
                if (ec)
                    throw ptztools::PortError(link + ": cannot make the link: " + ec.message());
            }
            monitor.announceVirtualCamera(path, link, settings);
            source = std::move(terminal);
        } else if (!file.empty() && file != "-") {
            fileFd = ptztools::UniqueFd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            if (fileFd.get() < 0)
                throw ptztools::PortError(file + ": cannot open: " + std::strerror(errno));
            source = std::make_unique<ptztools::FdByteSource>(fileFd.get(), file);
        } else {
            source = std::make_unique<ptztools::FdByteSource>(STDIN_FILENO, "standard input");
        }
        ptztools::monitorSource(*source, monitor, stopRequested);
        if (!link.empty()) {
            std::error_code ec;
            std::filesystem::remove(link, ec);
        }
        return 0;
    } catch (const std::exception &e) {
        return fail(e.what());
    }
}
