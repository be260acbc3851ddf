// The console's key events as the interactive mode's keys: the named keys
// by their virtual-key codes whatever they type, printable characters by
// what they type, and nothing for the keys of no use there.
#include <windows.h>

#include <gtest/gtest.h>

#include "console_keys.h"

namespace ptztools {
namespace {

TEST(ConsoleKeys, NamedKeysByCodeCharactersByWhatTheyType)
{
    using Kind = Key::Kind;
    struct Case {
        WORD virtualKey;
        wchar_t character;
        std::optional<Key> key;
    };
    for (const Case &c : {
             Case{VK_UP, 0, Key{Kind::Up}}, Case{VK_DOWN, 0, Key{Kind::Down}},
             Case{VK_LEFT, 0, Key{Kind::Left}}, Case{VK_RIGHT, 0, Key{Kind::Right}},
             Case{VK_PRIOR, 0, Key{Kind::PageUp}}, Case{VK_NEXT, 0, Key{Kind::PageDown}},
             Case{VK_RETURN, L'\r', Key{Kind::Enter}}, Case{VK_BACK, L'\b', Key{Kind::Backspace}},
             Case{VK_ESCAPE, 0x1b, Key{Kind::Escape}}, Case{'Z', L'z', Key{Kind::Char, 'z'}},
             Case{VK_OEM_PLUS, L'+', Key{Kind::Char, '+'}},
             Case{VK_SPACE, L' ', Key{Kind::Char, ' '}}, Case{'7', L'7', Key{Kind::Char, '7'}},
             Case{VK_SHIFT, 0, std::nullopt}, Case{VK_F1, 0, std::nullopt},
             Case{'A', 0x00e4, std::nullopt}, // a letter the modes have no use for
         }) {
        EXPECT_EQ(consoleKey(c.virtualKey, c.character), c.key) << c.virtualKey;
    }
}

} // namespace
} // namespace ptztools
