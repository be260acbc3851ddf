// Fuzz target: arbitrary bytes from the line into the tools' telegram
// decoder, fed in pieces whose size the input's first byte chooses, and
// with the noise held handed on after every piece when its top bit is set
// (as a monitor does on a long run of noise). The
// decoder must not crash, must account for every byte exactly once (each
// byte in one decoded telegram or one malformed run, in order), and every
// telegram it decodes must be written again, from its decoded fields by the
// camera protocol's layouts, as exactly the bytes it came from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.h"
#include "telegram_decoder.h"
#include "telegram_shape.h"

namespace {

using namespace pwc::fuzz;
using ptztools::DecodedItem;
using ptztools::Malformed;
using ptztools::Telegram;
using ptztools::TelegramKind;

protocol::Kind layoutKind(TelegramKind kind)
{
    switch (kind) {
    case TelegramKind::PanTilt:
        return protocol::Kind::panTilt;
    case TelegramKind::MenuKey:
        return protocol::Kind::menuKey;
    case TelegramKind::Zoom:
    case TelegramKind::Focus:
    case TelegramKind::ZoomFocusStop:
        break;
    }
    return protocol::Kind::lens;
}

// The telegram written again from what the decoder made of it.
std::string reencoded(const Telegram &t)
{
    FUZZ_CHECK(t.address.size() == 2);
    if (t.kind != TelegramKind::PanTilt) {
        return encoded(layoutKind(t.kind), t.address, t.code);
    }
    FUZZ_CHECK(t.motion.panStep >= 0 && t.motion.panStep < 16);
    FUZZ_CHECK(t.motion.tiltStep >= 0 && t.motion.tiltStep < 16);
    // The direction the decoder gives is the one the code stands for.
    FUZZ_CHECK(protocol::directionCode(t.motion.panDirection, t.motion.tiltDirection) == t.code);
    return encoded(protocol::Kind::panTilt, t.address, t.code,
                   protocol::speedDigits[static_cast<std::size_t>(t.motion.panStep)],
                   protocol::speedDigits[static_cast<std::size_t>(t.motion.tiltStep)]);
}

std::string_view bytesOf(const DecodedItem &item)
{
    if (const auto *t = std::get_if<Telegram>(&item)) {
        return t->bytes;
    }
    return std::get<Malformed>(item).bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 32;
    const bool flushNoise = (data[0] & 0x80) != 0;
    const std::string_view line(reinterpret_cast<const char *>(data + 1), size - 1);

    ptztools::TelegramDecoder decoder;
    std::vector<DecodedItem> items;
    for (std::size_t at = 0; at < line.size(); at += piece) {
        const auto decoded = decoder.feed(line.substr(at, piece));
        items.insert(items.end(), decoded.begin(), decoded.end());
        if (flushNoise) {
            const auto noise = decoder.flushSkipped();
            FUZZ_CHECK(decoder.skippedBytes() == 0);
            items.insert(items.end(), noise.begin(), noise.end());
        }
    }
    const auto rest = decoder.flush();
    items.insert(items.end(), rest.begin(), rest.end());
    FUZZ_CHECK(!decoder.holdsBytes());

    std::string accounted;
    for (const DecodedItem &item : items) {
        const std::string_view bytes = bytesOf(item);
        FUZZ_CHECK(!bytes.empty());
        accounted += bytes;
        if (const auto *t = std::get_if<Telegram>(&item)) {
            FUZZ_CHECK(reencoded(*t) == t->bytes);
            FUZZ_CHECK(!t->meaning.empty());
            // One telegram alone decodes the same way.
            const DecodedItem again = ptztools::decodeOne(t->bytes);
            const auto *single = std::get_if<Telegram>(&again);
            FUZZ_CHECK(single != nullptr && single->bytes == t->bytes &&
                       single->meaning == t->meaning);
        } else {
            FUZZ_CHECK(!std::get<Malformed>(item).reason.empty());
        }
    }
    FUZZ_CHECK(accounted == line);
    return 0;
}
