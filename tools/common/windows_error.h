// The text Windows gives for an error code (GetLastError, WSAGetLastError),
// as the tools put it in their messages.
#pragma once

#include <string>

namespace ptztools {

std::string windowsErrorText(unsigned long code);

} // namespace ptztools
