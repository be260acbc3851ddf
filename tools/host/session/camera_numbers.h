// The camera numbers a host accepts: a camera's number is its bus address,
// which the telegrams carry as two decimal digits, so 0 to 99. A number
// outside would put a telegram on the line for another camera, or for none.
#pragma once

#include <optional>
#include <string>

#include "protocol/camera_protocol.h"

namespace ptztools {

inline constexpr int kFirstCameraNumber = 0;
inline constexpr int kLastCameraNumber = [] {
    int last = 0;
    for (char c : pwc::protocol::headerLayout)
        if (c == pwc::protocol::addressField)
            last = last * 10 + 9;
    return last;
}();
static_assert(kLastCameraNumber == 99);

// "camera numbers are 0 to 99" for a number outside the range, none inside.
inline std::optional<std::string> cameraNumberProblem(long long number)
{
    if (number >= kFirstCameraNumber && number <= kLastCameraNumber)
        return std::nullopt;
    return "camera " + std::to_string(number) + ": camera numbers are " +
           std::to_string(kFirstCameraNumber) + " to " + std::to_string(kLastCameraNumber) +
           " (the bus address)";
}

} // namespace ptztools
