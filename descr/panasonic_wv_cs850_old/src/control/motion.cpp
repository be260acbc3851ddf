#include "control/motion.h"

#include "control/prepared_telegram.h"
#include "control/speed_steps.h"
#include "interface/driver_instance.h"

namespace pwc {
namespace {

// Places of the speed digits in the pan/tilt telegram.
constexpr std::size_t panDigitPosition = 22;
constexpr std::size_t tiltDigitPosition = 23;

// Direction code from the signs of the stepped pan and tilt, indexed
// [pan sign + 1][tilt sign + 1] with signs -1, 0, +1.
constexpr char directionCodes[3][3] = {
    {'F', '8', '9'}, // pan negative: tilt negative, zero, positive
    {'E', '4', 'A'}, // pan zero (4 is the stop code)
    {'D', 'C', 'B'}, // pan positive
};

constexpr int sign(int32_t value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

constexpr char zoomCode(int32_t zoom)
{
    if (zoom > 0) {
        return '8';
    }
    return zoom < 0 ? 'C' : '4';
}

void sendPanTilt(const DriverInstance &instance, const SteppedSpeed &pan, const SteppedSpeed &tilt)
{
    TelegramBuffer telegram = instance.frames.panTilt;
    telegram[codePosition] = directionCodes[sign(pan.stepped) + 1][sign(tilt.stepped) + 1];
    telegram[panDigitPosition] = speedDigit(pan.index);
    telegram[tiltDigitPosition] = speedDigit(tilt.index);
    transmit(instance, telegram.data(), static_cast<int32_t>(telegram.size()));
}

} // namespace

void sendActiveMotion(DriverInstance &instance, bool fromRefresh, int32_t pan, int32_t tilt,
                      int32_t zoom)
{
    int32_t storedPan = pan;
    int32_t storedTilt = tilt;
    if (pan != 0 || tilt != 0 || instance.lastPan != 0 || instance.lastTilt != 0) {
        // The refresh passes the stored stepped values, which step to
        // themselves at the steps kept beside them.
        const SteppedSpeed steppedPan = fromRefresh ? SteppedSpeed{instance.lastPanStep, pan}
                                                    : stepSpeed(panSpeedSteps, hundredfold(pan));
        const SteppedSpeed steppedTilt = fromRefresh ? SteppedSpeed{instance.lastTiltStep, tilt}
                                                     : stepSpeed(tiltSpeedSteps, hundredfold(tilt));
        sendPanTilt(instance, steppedPan, steppedTilt);
        storedPan = steppedPan.stepped;
        storedTilt = steppedTilt.stepped;
        instance.lastPanStep = steppedPan.index;
        instance.lastTiltStep = steppedTilt.index;
    }
    if (zoom != 0 || instance.lastZoom != 0) {
        sendShortTelegram(instance, instance.frames.lens, zoomCode(zoom));
    }
    instance.lastPan = storedPan;
    instance.lastTilt = storedTilt;
    instance.lastZoom = zoom;
}

void refresh(DriverInstance &instance)
{
    if (instance.lastPan == 0 && instance.lastTilt == 0 && instance.lastZoom == 0) {
        return;
    }
    instance.refreshing = true;
    sendMotion(instance, instance.lastPan, instance.lastTilt, instance.lastZoom);
}

} // namespace pwc
