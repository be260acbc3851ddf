#include "telegram_decoder.h"

#include <array>
#include <cstdio>
#include <optional>

namespace ptztools {
namespace {

// The frame: STX 'A' 'D' address(2) ';' 'G' 'C' group ':' body... ETX.
// Group 'F' is the 26-byte pan/tilt telegram; group '7' the 18-byte zoom,
// focus and menu-key telegrams.
constexpr std::size_t kGroupPosition = 8;
constexpr std::size_t kCodePosition = 16;
constexpr std::size_t kPanTiltLength = 26;
constexpr std::size_t kShortLength = 18;
constexpr std::string_view kPanTiltBody = "202136";
constexpr std::string_view kLensBody = "202122"; // zoom and focus
constexpr std::string_view kMenuBody = "002194";
constexpr std::string_view kPanTiltTail = ":2022"; // positions 17 to 21

struct DirectionCode {
    char code;
    int pan;
    int tilt;
};
constexpr std::array<DirectionCode, 9> kDirections{{
    {'4', 0, 0},
    {'8', -1, 0},
    {'9', -1, 1},
    {'A', 0, 1},
    {'B', 1, 1},
    {'C', 1, 0},
    {'D', 1, -1},
    {'E', 0, -1},
    {'F', -1, -1},
}};

struct LensCode {
    char code;
    TelegramKind kind;
    std::string_view meaning;
};
constexpr std::array<LensCode, 5> kLensCodes{{
    {'4', TelegramKind::ZoomFocusStop, "zoom/focus stop"},
    {'8', TelegramKind::Zoom, "zoom in"},
    {'C', TelegramKind::Zoom, "zoom out"},
    {'E', TelegramKind::Focus, "focus far"},
    {'A', TelegramKind::Focus, "focus near"},
}};

struct MenuCode {
    char code;
    std::string_view meaning;
};
constexpr std::array<MenuCode, 8> kMenuCodes{{
    {'0', "menu open"},
    {'1', "menu close"},
    {'C', "menu key OPEN_MENU_S"},
    {'A', "menu key OK"},
    {'2', "menu key NORTH"},
    {'4', "menu key SOUTH"},
    {'5', "menu key WEST"},
    {'3', "menu key EAST"},
}};

const DirectionCode *findDirection(char c)
{
    for (const auto &d : kDirections)
        if (d.code == c)
            return &d;
    return nullptr;
}
const LensCode *findLens(char c)
{
    for (const auto &l : kLensCodes)
        if (l.code == c)
            return &l;
    return nullptr;
}
const MenuCode *findMenu(char c)
{
    for (const auto &m : kMenuCodes)
        if (m.code == c)
            return &m;
    return nullptr;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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

std::string expected(std::string_view what, std::size_t position, char got)
{
    return "expected " + std::string(what) + " at position " + std::to_string(position) + ", got " +
           describeByte(got);
}

std::string expectedChar(char want, std::size_t position, char got)
{
    return expected(want == kEtx ? "ETX" : describeByte(want), position, got);
}

// Checks the byte that would go at frame.size(). Returns the fault, if any.
std::optional<std::string> checkNext(const std::string &frame, char c)
{
    const std::size_t pos = frame.size();
    switch (pos) {
    case 1:
        return c == 'A' ? std::nullopt : std::optional(expectedChar('A', pos, c));
    case 2:
        return c == 'D' ? std::nullopt : std::optional(expectedChar('D', pos, c));
    case 3:
        return isDigit(c) || c == '-' ? std::nullopt
                                      : std::optional(expected("an address digit", pos, c));
    case 4:
        return isDigit(c) ? std::nullopt : std::optional(expected("an address digit", pos, c));
    case 5:
        return c == ';' ? std::nullopt : std::optional(expectedChar(';', pos, c));
    case 6:
        return c == 'G' ? std::nullopt : std::optional(expectedChar('G', pos, c));
    case 7:
        return c == 'C' ? std::nullopt : std::optional(expectedChar('C', pos, c));
    case kGroupPosition:
        return c == 'F' || c == '7' ? std::nullopt
                                    : std::optional(expected("group 'F' or '7'", pos, c));
    case 9:
        return c == ':' ? std::nullopt : std::optional(expectedChar(':', pos, c));
    default:
        break;
    }

    const bool panTilt = frame[kGroupPosition] == 'F';
    if (pos >= 10 && pos < kCodePosition) {
        if (panTilt) {
            char want = kPanTiltBody[pos - 10];
            return c == want ? std::nullopt : std::optional(expectedChar(want, pos, c));
        }
        // Position 10 tells a lens telegram ('2') from a menu key ('0').
        std::string_view body = pos == 10 ? (c == '0' ? kMenuBody : kLensBody)
                                          : (frame[10] == '0' ? kMenuBody : kLensBody);
        char want = body[pos - 10];
        if (pos == 10 && c != '0' && c != '2')
            return expected("'2' or '0'", pos, c);
        return c == want ? std::nullopt : std::optional(expectedChar(want, pos, c));
    }
    if (pos == kCodePosition) {
        if (panTilt)
            return findDirection(c) ? std::nullopt
                                    : std::optional(expected("a direction code", pos, c));
        if (frame[10] == '0')
            return findMenu(c) ? std::nullopt : std::optional(expected("a menu key code", pos, c));
        return findLens(c) ? std::nullopt : std::optional(expected("a zoom or focus code", pos, c));
    }
    if (!panTilt)
        return c == kEtx ? std::nullopt : std::optional(expectedChar(kEtx, pos, c));
    if (pos <= 21) {
        char want = kPanTiltTail[pos - 17];
        return c == want ? std::nullopt : std::optional(expectedChar(want, pos, c));
    }
    if (pos == 22 || pos == 23)
        return hexDigitValue(c) >= 0 ? std::nullopt
                                     : std::optional(expected("a speed digit 0-F", pos, c));
    if (pos == 24)
        return c == '0' ? std::nullopt : std::optional(expectedChar('0', pos, c));
    return c == kEtx ? std::nullopt : std::optional(expectedChar(kEtx, pos, c));
}

std::size_t lengthOf(const std::string &frame)
{
    if (frame.size() <= kGroupPosition)
        return 0;
    return frame[kGroupPosition] == 'F' ? kPanTiltLength : kShortLength;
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

// The frame has passed every byte check and is complete.
Telegram interpret(const std::string &frame)
{
    Telegram t;
    t.bytes = frame;
    t.address = frame.substr(3, 2);
    t.code = frame[kCodePosition];
    if (frame[kGroupPosition] == 'F') {
        const DirectionCode *d = findDirection(t.code);
        t.kind = TelegramKind::PanTilt;
        t.motion.panDirection = d->pan;
        t.motion.tiltDirection = d->tilt;
        t.motion.panStep = hexDigitValue(frame[22]);
        t.motion.tiltStep = hexDigitValue(frame[23]);
        t.meaning = panTiltMeaning(t.motion);
    } else if (frame[10] == '0') {
        t.kind = TelegramKind::MenuKey;
        t.meaning = std::string(findMenu(t.code)->meaning);
    } else {
        const LensCode *l = findLens(t.code);
        t.kind = l->kind;
        t.meaning = std::string(l->meaning);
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
        } else {
            skipped_ += c;
        }
        return;
    }
    if (auto fault = checkNext(frame_, c)) {
        if (c == kStx) {
            // A new telegram begins before this one ended.
            out.emplace_back(Malformed{frame_, "truncated telegram (" +
                                                   std::to_string(frame_.size()) +
                                                   " bytes) before the next STX"});
            frame_ = c;
        } else {
            skipped_ = frame_ + c;
            skippedReason_ = *fault;
            frame_.clear();
        }
        return;
    }
    frame_ += c;
    if (frame_.size() == lengthOf(frame_)) {
        out.emplace_back(interpret(frame_));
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
