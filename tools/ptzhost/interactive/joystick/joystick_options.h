// ptzhost's joystick options on the command line: --joystick [INDEX] and
// the --joystick-... options that shape the stick.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "joystick_controller.h"

namespace ptztools {

// A pan/tilt telegram occupies a 9600-baud line for 27 ms: a shorter
// interval could send motions faster than the line takes them.
inline constexpr int kShortestJoystickIntervalMs = 30;

class JoystickCommandLine {
public:
    // Adds the options to `app`; every --joystick-... option needs
    // --joystick.
    explicit JoystickCommandLine(CLI::App &app);
    JoystickCommandLine(const JoystickCommandLine &) = delete;
    JoystickCommandLine &operator=(const JoystickCommandLine &) = delete;

    // Before parsing: takes the INDEX of `--joystick INDEX` and of
    // `--joystick=INDEX` out of the arguments (program name first), so that
    // `--joystick LIBRARY` leaves the library where it is. Throws
    // CLI::ValidationError for an INDEX that is no controller's number.
    void takeIndex(std::vector<std::string> &args);

    // After parsing.
    bool requested() const { return requested_; }
    // The controller asked for; none for the first one there is.
    std::optional<int> index() const { return index_; }
    JoystickOptions options() const;

private:
    CLI::Option *joystick_ = nullptr;
    bool requested_ = false;
    std::optional<int> index_;
    double deadzonePercent_ = kDefaultDeadzone * 100;
    std::string curve_ = "linear";
    bool invertPan_ = false, invertTilt_ = false;
    int maxStep_ = -1;
    int intervalMs_ = kDefaultJoystickIntervalMs;
};

} // namespace ptztools
