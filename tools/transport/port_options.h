// --port and --listen on the command line, checked as the options are read:
// an empty or mistyped port is a usage error before anything is opened, with
// the same message in every tool. For CLI11's check().
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "port_error.h"
#include "port_spec.h"

namespace ptztools {

// A line to open: a device, tcp:HOST:PORT or rfc2217:HOST:PORT.
inline CLI::Validator portText()
{
    return CLI::Validator(
        [](std::string &text) -> std::string {
            try {
                parsePortSpec(text);
                return {};
            } catch (const PortError &e) {
                return e.what();
            }
        },
        "PORT");
}

// An address to listen on: [tcp:]HOST:PORT.
inline CLI::Validator listenText()
{
    return CLI::Validator(
        [](std::string &text) -> std::string {
            try {
                parseListenSpec(text);
                return {};
            } catch (const PortError &e) {
                return e.what();
            }
        },
        "HOST:PORT");
}

} // namespace ptztools
