#include "control/motion.h"

#include <array>
#include <cstddef>

#include "control/prepared_telegram.h"
#include "control/speed_steps.h"
#include "interface/driver_instance.h"

namespace pwc {
namespace {

// Direction codes indexed by 3 × (pan sign + 1) + tilt sign + 1, signs -1,
// 0 and +1.
constexpr std::array<char, 9> directionsBySign = [] {
    std::array<char, 9> codes{};
    for (int pan = -1; pan <= 1; ++pan) {
        for (int tilt = -1; tilt <= 1; ++tilt) {
            codes[3 * static_cast<std::size_t>(pan + 1) + static_cast<std::size_t>(tilt + 1)] =
                protocol::directionCode(pan, tilt);
        }
    }
    return codes;
}();

using SpeedDigits = std::array<char, 2>; // pan, tilt

// pan and tilt: the values before stepping, whose signs the stepped values
// keep.
void sendPanTilt(const DriverInstance &instance, int32_t pan, int32_t tilt,
                 const SpeedDigits &digits)
{
    static_assert(protocol::tiltDigitPosition == protocol::panDigitPosition + 1);
    TelegramBuffer telegram = instance.frames.panTilt;
    telegram[codePosition] = directionsBySign[3U * static_cast<uint32_t>(signOf(pan) + 1) +
                                              static_cast<uint32_t>(signOf(tilt) + 1)];
    telegram[protocol::panDigitPosition] = digits[0];
    telegram[protocol::tiltDigitPosition] = digits[1];
    transmit(instance, telegram.data(), static_cast<int32_t>(telegram.size()));
}

} // namespace

int32_t sendActiveMotion(DriverInstance &instance, int32_t pan, int32_t tilt, int32_t zoom,
                         bool fromRefresh) noexcept
{
    // The motion is kept before it is sent, so that nothing the transmit
    // function does can leave it half stored. The zoom stage runs when zoom
    // or lastZoom is non-zero; its code is chosen now, and no code means no
    // zoom telegram.
    constexpr char noZoomTelegram = '\0';
    const char zoomCode = (zoom | instance.lastZoom) != 0
                              ? protocol::signCode(protocol::zoomCodes, zoom)
                              : noZoomTelegram;
    instance.lastZoom = zoom;
    if ((pan | tilt | instance.lastPan | instance.lastTilt) != 0) {
        // A host's speeds are stepped as their hundredfold values. The
        // refresh passes the stored stepped values, which step to
        // themselves, at the speed digits kept beside them.
        if (!fromRefresh) {
            const SteppedSpeed steppedPan = stepHostSpeed(panSpeedSteps, pan);
            const SteppedSpeed steppedTilt = stepHostSpeed(tiltSpeedSteps, tilt);
            instance.lastPan = steppedPan.stepped;
            instance.lastTilt = steppedTilt.stepped;
            instance.lastSpeedDigits = {speedDigit(steppedPan.index),
                                        speedDigit(steppedTilt.index)};
        }
        sendPanTilt(instance, pan, tilt, instance.lastSpeedDigits);
    }
    // Otherwise pan and tilt were zero and stay so.
    if (zoomCode != noZoomTelegram) {
        sendShortTelegram(instance, instance.frames.lens, zoomCode);
    }
    return 0;
}

void refresh(DriverInstance &instance) noexcept
{
    if (instance.lastPan == 0 && instance.lastTilt == 0 && instance.lastZoom == 0) {
        return;
    }
    instance.refreshing = true;
    sendMotion(instance, instance.lastPan, instance.lastTilt, instance.lastZoom);
}

} // namespace pwc
