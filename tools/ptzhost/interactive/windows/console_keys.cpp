#include "console_keys.h"

#include <windows.h>

namespace ptztools {

std::optional<Key> consoleKey(unsigned short virtualKey, wchar_t character)
{
    using Kind = Key::Kind;
    constexpr struct {
        unsigned short virtualKey;
        Kind kind;
    } kNamed[]{{VK_UP, Kind::Up},        {VK_DOWN, Kind::Down},      {VK_LEFT, Kind::Left},
               {VK_RIGHT, Kind::Right},  {VK_PRIOR, Kind::PageUp},   {VK_NEXT, Kind::PageDown},
               {VK_RETURN, Kind::Enter}, {VK_BACK, Kind::Backspace}, {VK_ESCAPE, Kind::Escape}};
    for (const auto &named : kNamed)
        if (virtualKey == named.virtualKey)
            return Key{named.kind};
    if (character >= L' ' && character < 127)
        return Key{Kind::Char, static_cast<char>(character)};
    return std::nullopt;
}

} // namespace ptztools
