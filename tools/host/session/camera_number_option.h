// A camera number on the command line (--camera N), checked as the session
// checks it: "--camera: camera 100: camera numbers are 0 to 99 (the bus
// address)". For CLI11's check(); only the front ends' main.cpp include it.
#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <string>

#include "camera_numbers.h"

namespace ptztools {

inline CLI::Validator cameraNumber()
{
    return CLI::Validator(
        [](std::string &text) -> std::string {
            long long value = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size())
                return "wants a camera number from " + std::to_string(kFirstCameraNumber) + " to " +
                       std::to_string(kLastCameraNumber) + ", got \"" + text + "\"";
            return cameraNumberProblem(value).value_or("");
        },
        "N");
}

} // namespace ptztools
