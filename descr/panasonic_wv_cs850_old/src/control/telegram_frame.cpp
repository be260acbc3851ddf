#include "control/telegram_frame.h"

#include <string_view>

#include "interface/driver_instance.h"

namespace pwc {
namespace {

// A frame of the kind with its fixed characters in place, the code written
// as stop and the speed digits as step 0; the address is left for
// writeHeader.
template <std::size_t N> constexpr std::array<char, N> blankFrame(protocol::Kind kind)
{
    std::array<char, N> frame{};
    protocol::encode(kind, {{'0', '0'}, protocol::stopCode}, frame.data());
    return frame;
}

constexpr TelegramFrames blankFrames = {
    blankFrame<protocol::panTiltLength>(protocol::Kind::panTilt),
    blankFrame<protocol::shortLength>(protocol::Kind::lens),
    blankFrame<protocol::shortLength>(protocol::Kind::menuKey),
};

// The header's fixed characters, with the fields as their letters.
constexpr std::array<char, protocol::headerLength> headerTemplate = [] {
    std::array<char, protocol::headerLength> header{};
    for (std::size_t at = 0; at < header.size(); ++at) {
        header[at] = protocol::headerLayout[at];
    }
    return header;
}();

static_assert(protocol::headerLayout.substr(protocol::addressPosition, 2) == "aa");

} // namespace

void writeHeader(const DriverInstance &instance, char group, char *buffer)
{
    const AddressField address = addressField(instance.address);
    for (std::size_t at = 0; at < headerTemplate.size(); ++at) {
        buffer[at] = headerTemplate[at];
    }
    buffer[protocol::addressPosition] = address.chars[0];
    buffer[protocol::addressPosition + 1] = address.chars[1];
    buffer[protocol::groupPosition] = group;
}

TelegramFrames framesFor(const DriverInstance &instance)
{
    TelegramFrames frames = blankFrames;
    writeHeader(instance, protocol::layoutOf(protocol::Kind::panTilt).group, frames.panTilt.data());
    writeHeader(instance, protocol::layoutOf(protocol::Kind::lens).group, frames.lens.data());
    // The menu key's header is the lens telegrams' one: the same group.
    static_assert(protocol::layoutOf(protocol::Kind::menuKey).group ==
                  protocol::layoutOf(protocol::Kind::lens).group);
    for (std::size_t at = 0; at < protocol::headerLength; ++at) {
        frames.menuKey[at] = frames.lens[at];
    }
    return frames;
}

} // namespace pwc
