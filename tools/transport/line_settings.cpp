#include "line_settings.h"

#include <charconv>

#include "baud_table.h"
#include "port_error.h"

namespace ptztools {
namespace {

[[noreturn]] void reject(std::string_view text, std::string_view why)
{
    throw PortError("unsupported line settings \"" + std::string(text) + "\": " + std::string(why));
}

} // namespace

LineSettings parseLineSettings(std::string_view text)
{
    LineSettings s;
    const auto comma = text.find(',');
    if (comma == std::string_view::npos)
        reject(text, "expected BAUD,DPS such as 9600,8N1");
    std::string_view baud = text.substr(0, comma);
    std::string_view frame = text.substr(comma + 1);
    auto [end, ec] = std::from_chars(baud.data(), baud.data() + baud.size(), s.baud);
    if (ec != std::errc() || end != baud.data() + baud.size() || baud.empty())
        reject(text, "the baud rate is not a number");
    if (!isSupportedBaud(s.baud))
        reject(text, "baud rate " + std::to_string(s.baud) + " is not supported");
    if (frame.size() != 3)
        reject(text, "expected data bits, parity and stop bits such as 8N1");
    if (frame[0] < '5' || frame[0] > '8')
        reject(text, "data bits must be 5 to 8");
    s.dataBits = frame[0] - '0';
    s.parity = frame[1];
    if (s.parity != 'N' && s.parity != 'E' && s.parity != 'O')
        reject(text, "parity must be N, E or O");
    if (frame[2] != '1' && frame[2] != '2')
        reject(text, "stop bits must be 1 or 2");
    s.stopBits = frame[2] - '0';
    return s;
}

std::string formatLineSettings(const LineSettings &s)
{
    return std::to_string(s.baud) + "," + std::to_string(s.dataBits) + s.parity +
           std::to_string(s.stopBits);
}

} // namespace ptztools
