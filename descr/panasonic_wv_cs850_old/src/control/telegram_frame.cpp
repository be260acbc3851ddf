#include "control/telegram_frame.h"

#include <cstring>

#include "interface/driver_instance.h"

namespace pwc {

void writeHeader(const DriverInstance &instance, char group, char *buffer)
{
    buffer[0] = STX;
    buffer[1] = 'A';
    buffer[2] = 'D';
    buffer[3] = instance.addressChars[0];
    buffer[4] = instance.addressChars[1];
    buffer[5] = ';';
    buffer[6] = 'G';
    buffer[7] = 'C';
    buffer[8] = group;
    buffer[9] = ':';
}

namespace {

// The fixed characters after each kind's header, code places written as
// stop ('4') and speed step 0.
constexpr char panTiltBody[] = "2021364:2022000\x03";
constexpr char lensBody[] = "2021224\x03"; // zoom and focus share it
constexpr char menuKeyBody[] = "0021944\x03";

template <std::size_t N, std::size_t M>
void writeFrame(const DriverInstance &instance, char group, const char (&body)[M],
                std::array<char, N> &frame)
{
    static_assert(headerLength + M - 1 == N, "a body fills its frame after the header");
    writeHeader(instance, group, frame.data());
    std::memcpy(frame.data() + headerLength, body, M - 1);
}

} // namespace

void prepareFrames(DriverInstance &instance)
{
    writeFrame(instance, panTiltGroup, panTiltBody, instance.panTiltFrame);
    writeFrame(instance, commonGroup, lensBody, instance.lensFrame);
    writeFrame(instance, commonGroup, menuKeyBody, instance.menuKeyFrame);
}

} // namespace pwc
