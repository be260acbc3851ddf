// `ptzhost calibrate`: the calibration dialogue (calibration_dialogue.h) on
// the host runtime, the questions on standard output and the answers from
// standard input, a row each; the camera driven at the steps the dialogue
// asks for, and every way out through the runtime's exit policy. The file
// is written once the dialogue is done: the camera's table in it is made
// anew, the other cameras' tables are kept.
#pragma once

#include <string>
#include <vector>

#include "asio.h"
#include "capabilities.h"
#include "driver_library.h"
#include "host_runtime.h"

namespace ptztools {

struct CalibrateMode {
    const DriverApi &driver;
    const Capabilities &caps;
    HostSetup setup;
    int camera = 1;
    std::string output; // the calibration file
    std::vector<int> panSteps, tiltSteps;
};

// Returns the exit status. Throws SetupError when the line, the input or an
// existing calibration file cannot be read.
int runCalibrateMode(asio::io_context &io, const CalibrateMode &mode);

} // namespace ptztools
