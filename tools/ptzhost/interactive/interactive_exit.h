// While the full screen is up, Ctrl-Z (SIGTSTP) is ignored: a host stopped
// in the background sends no stop and no refresh, and would leave the camera
// moving with nobody to stop it. The signals that end the host come through
// the tools' one mechanism (exit_signals.h). POSIX: interactive_exit.cpp.
#pragma once

#include <memory>

namespace ptztools {

class SuspendIgnored {
public:
    SuspendIgnored();
    ~SuspendIgnored();
    SuspendIgnored(const SuspendIgnored &) = delete;
    SuspendIgnored &operator=(const SuspendIgnored &) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ptztools
