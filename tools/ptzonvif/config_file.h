// ptzonvif's configuration file: TOML, one key a long option of the command
// line, named without its "--" (a positional by its name in lower case):
//
//   port = "tcp:192.0.2.20:4001"
//   camera = [1, 2]
//   discovery = true
//
// An option given on the command line wins over its key. A key that names
// no option, a table, or a value of the wrong kind is an error naming the
// file and the line.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace ptzonvif {

// Adds --config FILE to `app`, read with the rules above when it is given.
// Call after every option of `app` is added.
void addConfigFile(CLI::App &app, const std::string &description);

} // namespace ptzonvif
