#include "telegram_time.h"

#include <algorithm>

#include "protocol/camera_protocol.h"

namespace ptztools {

int bitsPerByte(const LineSettings &line)
{
    return 1 + line.dataBits + (line.parity == 'N' ? 0 : 1) + line.stopBits;
}

std::chrono::nanoseconds lineTime(const LineSettings &line, std::size_t bytes)
{
    const auto bits =
        static_cast<std::int64_t>(bitsPerByte(line)) * static_cast<std::int64_t>(bytes);
    return std::chrono::nanoseconds(bits * 1'000'000'000 / std::max(line.baud, 1));
}

std::chrono::nanoseconds telegramTime(const LineSettings &line)
{
    return lineTime(line, pwc::protocol::panTiltLength);
}

std::uint64_t camerasLineCarries(const LineSettings &line, std::chrono::milliseconds interval)
{
    // In bits, exactly: the interval carries interval * baud / 1000 of them.
    const auto telegramBits =
        static_cast<std::uint64_t>(bitsPerByte(line)) * pwc::protocol::panTiltLength;
    const auto intervalBits =
        static_cast<std::uint64_t>(std::max<std::int64_t>(interval.count(), 0)) *
        static_cast<std::uint64_t>(line.baud);
    return intervalBits / (telegramBits * 1000);
}

} // namespace ptztools
