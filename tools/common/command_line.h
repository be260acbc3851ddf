// The tools' command-line conventions over CLI11:
//   - help wrapped to the terminal's width (80 columns when there is no
//     terminal), each option with its value's name and default only (none
//     of the parser's own notes: validators' types, "Needs:", "Excludes:"),
//     and each subcommand's help with its own options and footer only;
//   - every error on standard error, prefixed with the program's name, with
//     the nearest option or subcommand for a mistyped one ("did you mean").
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace ptztools {

// A help text as the platform reads it: on Windows the Linux names in it
// become Windows' (/dev/ttyUSB0 becomes COM3, the driver's .so its .dll);
// elsewhere the text as it is.
std::string platformText(std::string text);

// The program's arguments, with /? (Windows' way to ask for help) as --help
// on Windows.
std::vector<std::string> programArguments(int argc, char **argv);

// The width help is wrapped to: the terminal's on standard output, else 80.
int helpWidth();

// Gives `app` and every subcommand it has so far the tools' help formatter.
// Call after the subcommands are added.
void useToolHelp(CLI::App &app);

// What a CLI11 parse error ends with: the help or the version on standard
// output (0; 2 when standard output fails), any other error on standard
// error as "PROGRAM: error: WHAT" with a suggestion for a mistyped option,
// and the hint to --help (2).
int endParse(CLI::App &app, const CLI::ParseError &error);

// "the subcommand 'describe'" when `word`, given where a file was expected,
// names no file and is a slip for a subcommand of `app`; nothing otherwise.
std::optional<std::string> mistypedSubcommand(const CLI::App &app, const std::string &word);

} // namespace ptztools
