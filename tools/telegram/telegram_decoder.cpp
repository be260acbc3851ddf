#include "telegram_decoder.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "protocol/camera_protocol.h"

namespace ptztools {
namespace {

// The frames, their fixed characters and their codes are the camera
// protocol's tables (protocol/camera_protocol.h); the words for them are
// the tools' own.
namespace protocol = pwc::protocol;
using protocol::Kind;

struct LensMeaning {
    char code;
    TelegramKind kind;
    std::string_view meaning;
};
static_assert(protocol::zoomCodes.stop == protocol::stopCode &&
              protocol::focusCodes.stop == protocol::stopCode);
constexpr std::array<LensMeaning, 5> kLensMeanings{{
    {protocol::stopCode, TelegramKind::ZoomFocusStop, "zoom/focus stop"},
    {protocol::zoomCodes.positive, TelegramKind::Zoom, "zoom in"},
    {protocol::zoomCodes.negative, TelegramKind::Zoom, "zoom out"},
    {protocol::focusCodes.positive, TelegramKind::Focus, "focus far"},
    {protocol::focusCodes.negative, TelegramKind::Focus, "focus near"},
}};

// How a code of each kind is asked for in a fault.
std::string_view codeWanted(Kind kind)
{
    switch (kind) {
    case Kind::panTilt:
        return "a direction code";
    case Kind::lens:
        return "a zoom or focus code";
    case Kind::menuKey:
        break;
    }
    return "a menu key code";
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when c may stand at this position of a telegram of the kind.
bool fitsAt(Kind kind, std::size_t pos, char c)
{
    if (pos >= protocol::lengthOf(kind))
        return false;
    switch (const char want = protocol::layoutAt(kind, pos)) {
    case protocol::addressField:
        // A negative address is written with its minus sign first.
        return isDigit(c) || (pos == protocol::addressPosition && c == '-');
    case protocol::codeField:
        return protocol::isCode(kind, c);
    case protocol::panDigitField:
    case protocol::tiltDigitField:
        return protocol::stepOfDigit(c) >= 0;
    default:
        return c == want;
    }
}

// Sets of kinds, one bit each: the kinds whose layout the bytes read so far
// fit.
unsigned bitOf(Kind kind) { return 1U << static_cast<unsigned>(kind); }
constexpr unsigned kEveryKind = (1U << protocol::layouts.size()) - 1;

// For every position and byte, the kinds that the byte fits there: fitsAt
// over the whole table, worked out once, so that each byte read is one
// look-up.
using Accepting = std::array<std::array<uint8_t, 256>, protocol::panTiltLength>;
Accepting makeAccepting()
{
    Accepting accepting{};
    for (std::size_t pos = 0; pos < accepting.size(); ++pos)
        for (unsigned byte = 0; byte < 256; ++byte)
            for (const protocol::Layout &layout : protocol::layouts)
                if (fitsAt(layout.kind, pos, static_cast<char>(byte)))
                    accepting[pos][byte] |= static_cast<uint8_t>(bitOf(layout.kind));
    return accepting;
}
const Accepting kAccepting = makeAccepting();

// Those of the kinds that c at this position still fits.
unsigned fittingAfter(unsigned fitting, std::size_t pos, char c)
{
    if (pos >= kAccepting.size())
        return 0;
    return fitting & kAccepting[pos][static_cast<unsigned char>(c)];
}

std::string describeByte(char c)
{
    auto u = static_cast<unsigned char>(c);
    char text[16];
    if (u >= 0x20 && u < 0x7f)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "0x%02X", u);
    return text;
}

std::string describeWanted(char want) { return want == protocol::etx ? "ETX" : describeByte(want); }

// What the kinds still possible want at this position, in words: "':'",
// "ETX", "group 'F' or '7'", "an address digit", "a direction code", ...
std::string wantedAt(unsigned fitting, std::size_t pos)
{
    std::string fixed; // the fixed characters wanted, each once
    std::string fields;
    for (const protocol::Layout &layout : protocol::layouts) {
        const Kind kind = layout.kind;
        if ((fitting & bitOf(kind)) == 0 || pos >= protocol::lengthOf(kind))
            continue;
        switch (const char want = protocol::layoutAt(kind, pos)) {
        case protocol::addressField:
            fields = "an address digit";
            break;
        case protocol::codeField:
            fields += (fields.empty() ? "" : " or ") + std::string(codeWanted(kind));
            break;
        case protocol::panDigitField:
        case protocol::tiltDigitField:
            fields = "a speed digit 0-F";
            break;
        default:
            if (fixed.find(want) == std::string::npos)
                fixed += want;
            break;
        }
    }
    if (!fields.empty())
        return fields;
    std::string words = pos == protocol::groupPosition ? "group " : "";
    for (std::size_t i = 0; i < fixed.size(); ++i)
        words += (i == 0 ? "" : " or ") + describeWanted(fixed[i]);
    return words;
}

// Why c does not fit at this position any of the kinds still possible.
std::string faultAt(unsigned fitting, std::size_t pos, char c)
{
    return "expected " + wantedAt(fitting, pos) + " at position " + std::to_string(pos) + ", got " +
           describeByte(c);
}

// The kind of a frame of this length whose every byte fits it, once it is
// complete.
std::optional<Kind> completeKind(unsigned fitting, std::size_t length)
{
    if (length < protocol::shortLength)
        return std::nullopt;
    for (const protocol::Layout &layout : protocol::layouts)
        if ((fitting & bitOf(layout.kind)) != 0 && protocol::lengthOf(layout.kind) == length)
            return layout.kind;
    return std::nullopt;
}

std::string panTiltMeaning(const PanTiltMotion &m)
{
    if (m.panDirection == 0 && m.tiltDirection == 0)
        return "pan/tilt stop";
    std::string pan = m.panDirection == 0
                          ? "pan stop"
                          : std::string(m.panDirection < 0 ? "pan left" : "pan right") + " step " +
                                std::to_string(m.panStep);
    std::string tilt = m.tiltDirection == 0
                           ? "tilt stop"
                           : std::string(m.tiltDirection < 0 ? "tilt down" : "tilt up") + " step " +
                                 std::to_string(m.tiltStep);
    return pan + ", " + tilt;
}

std::string menuMeaning(char code)
{
    if (code == protocol::menuOpenCode)
        return "menu open";
    if (code == protocol::menuCloseCode)
        return "menu close";
    for (const protocol::MenuKey &key : protocol::menuKeys)
        if (key.code == code)
            return "menu key " + std::string(key.event);
    return "menu key ?";
}

// A complete frame of the kind, every byte checked.
Telegram interpret(const std::string &frame, Kind kind)
{
    Telegram t;
    t.bytes = frame;
    t.address = frame.substr(protocol::addressPosition, 2);
    t.code = frame[protocol::codePosition];
    switch (kind) {
    case Kind::panTilt:
        t.kind = TelegramKind::PanTilt;
        for (const protocol::DirectionCode &d : protocol::directionCodes)
            if (d.code == t.code) {
                // A direction, -1, 0 or 1, kept in a signed char: no character.
                t.motion.panDirection = d.pan;   // NOLINT(bugprone-signed-char-misuse)
                t.motion.tiltDirection = d.tilt; // NOLINT(bugprone-signed-char-misuse)
            }
        t.motion.panStep = protocol::stepOfDigit(frame[protocol::panDigitPosition]);
        t.motion.tiltStep = protocol::stepOfDigit(frame[protocol::tiltDigitPosition]);
        t.meaning = panTiltMeaning(t.motion);
        break;
    case Kind::menuKey:
        t.kind = TelegramKind::MenuKey;
        t.meaning = menuMeaning(t.code);
        break;
    case Kind::lens:
        for (const LensMeaning &l : kLensMeanings)
            if (l.code == t.code) {
                t.kind = l.kind;
                t.meaning = std::string(l.meaning);
            }
        break;
    }
    return t;
}

} // namespace

std::string_view kindName(TelegramKind kind)
{
    switch (kind) {
    case TelegramKind::PanTilt:
        return "pan/tilt";
    case TelegramKind::Zoom:
        return "zoom";
    case TelegramKind::Focus:
        return "focus";
    case TelegramKind::ZoomFocusStop:
        return "zoom/focus stop";
    case TelegramKind::MenuKey:
        return "menu key";
    }
    return "?";
}

void TelegramDecoder::reportSkipped(std::vector<DecodedItem> &out)
{
    if (skipped_.empty())
        return;
    out.emplace_back(
        Malformed{skipped_, skippedReason_.empty() ? "bytes between telegrams" : skippedReason_});
    skipped_.clear();
    skippedReason_.clear();
}

void TelegramDecoder::take(char c, std::vector<DecodedItem> &out)
{
    if (frame_.empty()) {
        if (c == kStx) {
            reportSkipped(out);
            frame_ = c;
            fitting_ = fittingAfter(kEveryKind, 0, c);
        } else {
            skipped_ += c;
        }
        return;
    }
    const unsigned fitting = fittingAfter(fitting_, frame_.size(), c);
    if (fitting == 0) {
        if (c == kStx) {
            // A new telegram begins before this one ended.
            out.emplace_back(Malformed{frame_, "truncated telegram (" +
                                                   std::to_string(frame_.size()) +
                                                   " bytes) before the next STX"});
            frame_ = c;
            fitting_ = fittingAfter(kEveryKind, 0, c);
        } else {
            skippedReason_ = faultAt(fitting_, frame_.size(), c);
            skipped_ = frame_ + c;
            frame_.clear();
        }
        return;
    }
    frame_ += c;
    fitting_ = fitting;
    if (const auto kind = completeKind(fitting_, frame_.size())) {
        out.emplace_back(interpret(frame_, *kind));
        frame_.clear();
    }
}

std::vector<DecodedItem> TelegramDecoder::feed(std::string_view bytes)
{
    std::vector<DecodedItem> out;
    for (char c : bytes)
        take(c, out);
    return out;
}

std::vector<DecodedItem> TelegramDecoder::flush(std::string_view why)
{
    std::vector<DecodedItem> out;
    reportSkipped(out);
    if (!frame_.empty()) {
        out.emplace_back(Malformed{frame_, "truncated telegram (" + std::to_string(frame_.size()) +
                                               " bytes) " + std::string(why)});
        frame_.clear();
    }
    return out;
}

std::vector<DecodedItem> TelegramDecoder::flushSkipped()
{
    std::vector<DecodedItem> out;
    reportSkipped(out);
    return out;
}

DecodedItem decodeOne(std::string_view bytes)
{
    TelegramDecoder decoder;
    auto items = decoder.feed(bytes);
    auto rest = decoder.flush();
    items.insert(items.end(), rest.begin(), rest.end());
    if (items.size() == 1)
        return items.front();
    Malformed whole{std::string(bytes), "not one telegram"};
    for (const auto &item : items)
        if (const auto *m = std::get_if<Malformed>(&item)) {
            whole.reason = m->reason;
            break;
        }
    return whole;
}

} // namespace ptztools
