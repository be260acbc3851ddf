#include "capture_encoder.h"

#include "capture_format.h"

namespace ptztools {
namespace {

void number(std::uint64_t n, std::string &out)
{
    do {
        char b = static_cast<char>(n & 0x7F);
        n >>= 7;
        if (n != 0)
            b = static_cast<char>(b | 0x80);
        out += b;
    } while (n != 0);
}

} // namespace

std::string CaptureEncoder::header(const LineSettings &line, const std::string &started)
{
    return std::string(capture::kMark) + "line=" + formatLineSettings(line) +
           " started=" + started + "\n";
}

void CaptureEncoder::record(char type, std::int64_t micros, std::string &out)
{
    std::int64_t delta = micros > last_ ? micros - last_ : 0;
    constexpr auto day = static_cast<std::int64_t>(capture::kMaxStepMicros);
    for (; delta > day; delta -= day, last_ += day) {
        // A silence of more than a day: an empty data record for each day.
        out += capture::kData;
        number(capture::kMaxStepMicros, out);
        number(0, out);
    }
    last_ += delta;
    out += type;
    number(static_cast<std::uint64_t>(delta), out);
}

void CaptureEncoder::data(std::string_view bytes, std::int64_t micros, std::string &out)
{
    if (bytes.empty())
        return;
    record(capture::kData, micros, out);
    number(bytes.size(), out);
    out += bytes;
}

void CaptureEncoder::marked(char byte, std::int64_t micros, std::string &out)
{
    record(capture::kMarked, micros, out);
    out += byte;
}

void CaptureEncoder::end(std::int64_t micros, std::string &out)
{
    record(capture::kEnd, micros, out);
}

} // namespace ptztools
