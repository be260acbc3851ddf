// The keys of ptzhost's interactive mode as they come, on the event loop:
// woken when the platform's input has something, then every waiting key
// read; the terminal (interactive_host.cpp) and the Windows console
// (windows/interactive_host_windows.cpp) say how to wait and how to read.
#pragma once

#include <functional>

#include "asio.h"
#include "interactive_keys.h"

namespace ptztools {

class KeySource {
public:
    virtual ~KeySource() = default;

    // `key` for each key going down (true) or, where the input reports
    // releases, coming up (false); `lost` once when the keys can no longer
    // be read.
    void start(std::function<void(Key, bool down)> key, std::function<void()> lost);
    void stop();

protected:
    // One wait on the loop for the input to have something.
    virtual void asyncWait(std::function<void(boost::system::error_code)> woken) = 0;
    virtual void cancelWait() = 0;
    // Every key waiting, each through deliver() while listening(); false
    // once the input is taken to be gone.
    virtual bool readAll() = 0;

    bool listening() const { return static_cast<bool>(key_); }
    void deliver(Key key, bool down) { key_(key, down); }

private:
    void wait();
    void lose();

    std::function<void(Key, bool)> key_;
    std::function<void()> lost_;
};

} // namespace ptztools
