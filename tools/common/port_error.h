// The one error type of the serial line code: a port that cannot be opened,
// configured, read or written. Its text is a complete message for the user.
#pragma once

#include <stdexcept>

namespace ptztools {

class PortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace ptztools
