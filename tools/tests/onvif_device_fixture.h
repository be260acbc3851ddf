// The device the tests of the gateway's operations stand up on a fake of
// the line: two cameras, at bus addresses 1 and 7, moved through a velocity
// table of three steps a way; and the namespaces their requests are in.
#pragma once

#include "onvif_device.h"

namespace ptzonvif::testing {

inline constexpr const char *kPtz = "xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"";
inline constexpr const char *kSchema = "xmlns=\"http://www.onvif.org/ver10/schema\"";

// Step 0 for the speeds 1 to 9, step 1 for 10 to 99, step 2 for 100 to 1000.
inline ptztools::AxisSteps threeSteps()
{
    ptztools::AxisSteps axis;
    axis.steps = {{0, 1, 9}, {1, 10, 99}, {2, 100, 1000}};
    return axis;
}

// Cameras 1 and 7 of "Model X", with no presets, stream or position kept;
// service addresses on 127.0.0.1:8080 when a request names no host.
inline DeviceDescription twoCameras()
{
    DeviceDescription d;
    d.manufacturer = "ptzonvif";
    d.model = "Model X";
    d.fallbackHost = "127.0.0.1:8080";
    d.cameras = {1, 7};
    return d;
}

} // namespace ptzonvif::testing
