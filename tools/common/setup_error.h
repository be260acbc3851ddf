// An error that keeps the host from starting: a library that does not load,
// a port that does not open, a file that cannot be written. Exit status 2.
#pragma once

#include <stdexcept>

namespace ptztools {

class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace ptztools
