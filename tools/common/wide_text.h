// Windows only: UTF-8 text, as the tools keep it, in the UTF-16 that the
// wide Windows API takes (paths, the console's characters).
#pragma once

#include <string>

namespace ptztools {

// The text in UTF-16; invalid UTF-8 sequences become U+FFFD.
std::wstring widened(const std::string &text);

} // namespace ptztools
