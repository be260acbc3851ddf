// --port and --listen on the command line, checked as the options are read:
// an empty or mistyped port is a usage error before anything is opened, with
// the same message in every tool. For CLI11's check().
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "port_error.h"
#include "port_spec.h"

namespace ptztools {

// A validator that reads the text as `parse` does and gives its message.
inline CLI::Validator specText(PortSpec (*parse)(std::string_view), const std::string &typeName)
{
    return CLI::Validator(
        [parse](std::string &text) -> std::string {
            try {
                parse(text);
                return {};
            } catch (const PortError &e) {
                return e.what();
            }
        },
        typeName);
}

// A line to open: a device, tcp:HOST:PORT or rfc2217:HOST:PORT.
inline CLI::Validator portText() { return specText(parsePortSpec, "PORT"); }

// An address to listen on: [tcp:]HOST:PORT.
inline CLI::Validator listenText() { return specText(parseListenSpec, "HOST:PORT"); }

} // namespace ptztools
