// The per-camera record behind the host's opaque DriverInstance pointer.
#pragma once

#include <array>
#include <cstdint>

#include "control/telegram_frame.h"
#include "panasonic_wv_cs850_old.h"

struct DriverInstance {
    int64_t hostHandle = 0;          // kept for the host, never read
    void *hostContext = nullptr;     // handed back with every transmission
    ::sendBytes sendBytes = nullptr; // the host's transmit function, may be null
    int64_t hostReserved = 0;        // kept for the host, never read
    int32_t lastPan = 0;             // last pan motion, stepped and hundredfold
    int32_t lastTilt = 0;            // last tilt motion, stepped and hundredfold
    int32_t lastZoom = 0;            // last zoom speed as the host gave it
    int32_t address = 1;             // the camera's bus address
    bool menuOpen = false;           // the camera's on-screen menu is taken to be open
    bool refreshing = false;         // the motion routine runs for the refresh command
    // The speed digits of lastPan and lastTilt. A stored stepped value steps
    // to itself, so the refresh sends these instead of stepping again.
    std::array<char, 2> lastSpeedDigits = {'0', '0'};
    // Each telegram kind's frame with the header, the address and the fixed
    // body already in place, made by setAddress.
    pwc::TelegramFrames frames{};
};

namespace pwc {

// Sets the bus address and the telegram frames that go with it.
void setAddress(DriverInstance &instance, int32_t address);

// Hands one finished telegram to the host; nothing happens without a
// transmit function. The host's result is not looked at, and a transmit
// function that throws (a C++ host's) loses its telegram and nothing else:
// the call goes on, and the instance ends as if the function had returned.
inline void transmit(const DriverInstance &instance, const char *bytes, int32_t length)
{
    if (instance.sendBytes == nullptr) {
        return;
    }
    try {
        instance.sendBytes(instance.hostContext, bytes, length);
    } catch (...) {
        // The telegram is lost; the host hears of it in its own transmit function.
    }
}

} // namespace pwc
