#include "control/menu_keys.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "control/prepared_telegram.h"
#include "interface/driver_instance.h"

namespace pwc {
namespace {

// OPEN_CLOSE_MENU's code depends on menuOpen; the lookup gives it a code
// of its own, which no key has.
constexpr char openCloseCode = '\0';
constexpr char noKey = '\xff';

// The key table: every event name with its key code.
constexpr auto keys = [] {
    std::array<protocol::MenuKey, protocol::menuKeys.size() + 1> all{};
    all[0] = {protocol::openCloseMenuEvent, openCloseCode};
    for (std::size_t i = 0; i < protocol::menuKeys.size(); ++i) {
        all[i + 1] = protocol::menuKeys[i];
    }
    return all;
}();

// True when the text is exactly the literal. Stops at the first difference,
// so it never reads past the text's terminating NUL. Unrolled, each
// character is one compare against a constant.
template <std::size_t N> constexpr bool isExactly(const char *text, std::string_view literal)
{
#pragma GCC unroll 16
    for (std::size_t i = 0; i < N; ++i) {
        if (text[i] != literal[i]) {
            return false;
        }
    }
    return text[N] == '\0';
}

template <std::size_t K> constexpr bool isKey(const char *text)
{
    return isExactly<keys[K].event.size()>(text, keys[K].event);
}

// The first character of the name leaves few candidates, which are then
// compared whole.
template <std::size_t... K>
constexpr char keyCodeOf(const char *eventName, std::index_sequence<K...> /*keys*/)
{
    char code = noKey;
    static_cast<void>(
        ((eventName[0] == keys[K].event[0] && isKey<K>(eventName) && (code = keys[K].code, true)) ||
         ...));
    return code;
}

constexpr char keyCode(const char *eventName)
{
    return keyCodeOf(eventName, std::make_index_sequence<keys.size()>{});
}

static_assert(keyCode("OPEN_CLOSE_MENU") == openCloseCode && keyCode("OPEN_MENU_S") == 'C' &&
              keyCode("OK") == 'A' && keyCode("NORTH") == '2' && keyCode("SOUTH") == '4' &&
              keyCode("WEST") == '5' && keyCode("EAST") == '3');
static_assert(keyCode("OPEN") == noKey && keyCode("OKAY") == noKey && keyCode("north") == noKey &&
              keyCode("") == noKey);

constexpr bool isPress(const char *action)
{
    return isExactly<protocol::pressAction.size()>(action, protocol::pressAction);
}

} // namespace

void handleMenuEvent(DriverInstance &instance, const char *eventName, const char *action)
{
    if (eventName == nullptr || action == nullptr || !isPress(action)) {
        return;
    }
    char code = keyCode(eventName);
    if (code == noKey) {
        return;
    }
    if (code == openCloseCode) {
        code = instance.menuOpen ? protocol::menuCloseCode : protocol::menuOpenCode;
        instance.menuOpen = !instance.menuOpen;
    }
    sendShortTelegram(instance, instance.frames.menuKey, code);
}

} // namespace pwc
