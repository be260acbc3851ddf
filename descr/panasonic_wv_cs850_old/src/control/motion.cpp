#include "control/motion.h"

#include <cstring>

#include "control/speed_steps.h"
#include "control/telegram_frame.h"
#include "interface/driver_instance.h"

namespace pwc {
namespace {

constexpr char panTiltBody[7] = "202136";
constexpr char panTiltSpeedPrefix[5] = "2022";
constexpr char zoomBody[7] = "202122";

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
    TelegramBuffer telegram;
    writeHeader(instance, panTiltGroup, telegram.data());
    std::memcpy(telegram.data() + headerLength, panTiltBody, 6);
    telegram[16] = directionCodes[sign(pan.stepped) + 1][sign(tilt.stepped) + 1];
    telegram[17] = ':';
    std::memcpy(telegram.data() + 18, panTiltSpeedPrefix, 4);
    telegram[22] = speedDigit(pan.index);
    telegram[23] = speedDigit(tilt.index);
    telegram[24] = '0';
    telegram[25] = ETX;
    transmit(instance, telegram.data(), static_cast<int32_t>(panTiltTelegramLength));
}

} // namespace

void sendMotion(DriverInstance &instance, int32_t pan, int32_t tilt, int32_t zoom)
{
    const bool fromRefresh = instance.refreshing;
    instance.refreshing = false;

    int32_t storedPan = pan;
    int32_t storedTilt = tilt;
    if (pan != 0 || tilt != 0 || instance.lastPan != 0 || instance.lastTilt != 0) {
        const SteppedSpeed steppedPan =
            stepSpeed(panSpeedSteps, fromRefresh ? pan : hundredfold(pan));
        const SteppedSpeed steppedTilt =
            stepSpeed(tiltSpeedSteps, fromRefresh ? tilt : hundredfold(tilt));
        sendPanTilt(instance, steppedPan, steppedTilt);
        storedPan = steppedPan.stepped;
        storedTilt = steppedTilt.stepped;
    }
    if (zoom != 0 || instance.lastZoom != 0) {
        sendShortTelegram(instance, zoomBody, zoomCode(zoom));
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
