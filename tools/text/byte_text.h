// Byte runs written for people: hex and a printable form.
#pragma once

#include <string>
#include <string_view>

namespace ptztools {

// "02 41 44": two upper-case hex digits a byte, separated by spaces.
std::string hexText(std::string_view bytes);

// Printable ASCII as it is; STX and ETX as <STX> and <ETX>; anything else as
// <hh> in hex.
std::string printableText(std::string_view bytes);
// The same, appended to `out` (said for every telegram: no string of its own).
void appendPrintableText(std::string &out, std::string_view bytes);

// Text from outside (a script line, a parameter text) shown safely on a
// terminal: control characters (ESC, NUL, ...) and DEL as \xHH, a
// backslash doubled; everything else as it is.
std::string escapedText(std::string_view text);

} // namespace ptztools
