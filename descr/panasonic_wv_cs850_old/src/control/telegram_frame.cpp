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

void sendShortTelegram(const DriverInstance &instance, const char (&body)[7], char code)
{
    TelegramBuffer telegram;
    writeHeader(instance, commonGroup, telegram.data());
    std::memcpy(telegram.data() + headerLength, body, 6);
    telegram[codePosition] = code;
    telegram[shortTelegramLength - 1] = ETX;
    transmit(instance, telegram.data(), static_cast<int32_t>(shortTelegramLength));
}

} // namespace pwc
