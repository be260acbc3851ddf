#include "terminal_key_decoder.h"

#include <string_view>

namespace ptztools {
namespace {

constexpr int kEsc = 0x1b;
constexpr int kBel = 0x07;
constexpr std::string_view kPasteEnd = "\x1b[201~";

using Kind = Key::Kind;

} // namespace

std::optional<Key> TerminalKeyDecoder::take(Key key)
{
    // A key ncurses knew ends whatever sequence was being read.
    state_ = State::Ground;
    return key;
}

std::optional<Key> TerminalKeyDecoder::ground(int byte)
{
    switch (byte) {
    case '\r':
    case '\n':
        return Key{Kind::Enter};
    case 127:
    case '\b':
        return Key{Kind::Backspace};
    default:
        if (byte >= ' ' && byte < 127)
            return Key{Kind::Char, static_cast<char>(byte)};
        return std::nullopt; // other control characters mean nothing here
    }
}

std::optional<Key> TerminalKeyDecoder::csiEnd(char final)
{
    state_ = State::Ground;
    if (params_.empty()) {
        switch (final) {
        case 'A':
            return Key{Kind::Up};
        case 'B':
            return Key{Kind::Down};
        case 'C':
            return Key{Kind::Right};
        case 'D':
            return Key{Kind::Left};
        case 'M': // an X10 mouse report: three bytes follow
            state_ = State::Mouse;
            mouseBytes_ = 3;
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }
    if (final == '~' && params_ == "5")
        return Key{Kind::PageUp};
    if (final == '~' && params_ == "6")
        return Key{Kind::PageDown};
    if (final == '~' && params_ == "200") {
        state_ = State::Paste;
        pasteEnd_ = 0;
    }
    return std::nullopt;
}

std::optional<Key> TerminalKeyDecoder::take(int byte)
{
    switch (state_) {
    case State::Ground:
        if (byte == kEsc) {
            state_ = State::Escape;
            return std::nullopt;
        }
        return ground(byte);
    case State::Escape:
        if (byte == kEsc)
            return Key{Kind::Escape}; // the first of two: still an ESC pending
        if (byte == '[') {
            state_ = State::Csi;
            params_.clear();
        } else if (byte == 'O') {
            state_ = State::Ss3;
        } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
            state_ = State::String;
        } else {
            state_ = State::Ground; // ESC and a character (Alt): swallowed
        }
        return std::nullopt;
    case State::Csi:
        if (byte >= 0x40 && byte <= 0x7e)
            return csiEnd(static_cast<char>(byte));
        if (byte >= 0x20 && byte <= 0x3f) {
            params_ += static_cast<char>(byte);
            return std::nullopt;
        }
        state_ = State::Ground; // not a CSI sequence after all: dropped
        return std::nullopt;
    case State::Ss3:
        state_ = State::Ground;
        switch (byte) {
        case 'A':
            return Key{Kind::Up};
        case 'B':
            return Key{Kind::Down};
        case 'C':
            return Key{Kind::Right};
        case 'D':
            return Key{Kind::Left};
        default:
            return std::nullopt;
        }
    case State::String:
        if (byte == kBel)
            state_ = State::Ground;
        else if (byte == kEsc)
            state_ = State::StringEscape;
        return std::nullopt;
    case State::StringEscape:
        state_ = byte == '\\' ? State::Ground : State::String;
        return std::nullopt;
    case State::Mouse:
        if (--mouseBytes_ == 0)
            state_ = State::Ground;
        return std::nullopt;
    case State::MouseStart:
        // The parameters of an SGR report (0;12;5M), or the three bytes of
        // an X10 one.
        if ((byte >= '0' && byte <= '9') || byte == ';') {
            state_ = State::SgrMouse;
        } else {
            state_ = State::Mouse;
            mouseBytes_ = 2;
        }
        return std::nullopt;
    case State::SgrMouse:
        // The report ends at M or m; any other byte than its digits and ';'
        // ends it too: not a report after all, dropped.
        if (byte == 'M' || byte == 'm' || !((byte >= '0' && byte <= '9') || byte == ';'))
            state_ = State::Ground;
        return std::nullopt;
    case State::Paste:
        // Everything pasted is swallowed, up to the closing ESC [ 2 0 1 ~.
        if (static_cast<char>(byte) == kPasteEnd[pasteEnd_])
            ++pasteEnd_;
        else
            pasteEnd_ = static_cast<char>(byte) == kPasteEnd[0] ? 1 : 0;
        if (pasteEnd_ == kPasteEnd.size())
            state_ = State::Ground;
        return std::nullopt;
    }
    return std::nullopt;
}

void TerminalKeyDecoder::mouseReport() { state_ = State::MouseStart; }

std::optional<Key> TerminalKeyDecoder::idle()
{
    if (state_ != State::Escape)
        return std::nullopt;
    state_ = State::Ground;
    return Key{Kind::Escape};
}

} // namespace ptztools
