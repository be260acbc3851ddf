// How a failing test shows a listed port.
#pragma once

#include <ostream>

#include "serial_port_list.h"

namespace ptztools {

inline void PrintTo(const SerialPortEntry &port, std::ostream *out)
{
    *out << formatPortList({port});
}

} // namespace ptztools
