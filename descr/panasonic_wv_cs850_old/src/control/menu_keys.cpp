#include "control/menu_keys.h"

#include <cstddef>

#include "control/prepared_telegram.h"
#include "interface/driver_instance.h"

namespace pwc {
namespace {

// OPEN_CLOSE_MENU's code depends on menuOpen; the lookup gives it a code
// of its own.
constexpr char openCloseCode = '\0';
constexpr char openMenuCode = '0';
constexpr char closeMenuCode = '1';
constexpr char noKey = '\xff';

// True when the text is exactly the literal. Stops at the first difference,
// so it never reads past the text's terminating NUL. Unrolled, each
// character is one compare against a constant.
template <std::size_t N> constexpr bool isExactly(const char *text, const char (&literal)[N])
{
#pragma GCC unroll 16
    for (std::size_t i = 0; i < N; ++i) {
        if (text[i] != literal[i]) {
            return false;
        }
    }
    return true;
}

// The key table: the first character of an event name leaves one name it
// can be (three for 'O'), which is then compared whole.
constexpr char keyCode(const char *eventName)
{
    switch (eventName[0]) {
    case 'O':
        if (isExactly(eventName, "OK")) {
            return 'A';
        }
        if (isExactly(eventName, "OPEN_CLOSE_MENU")) {
            return openCloseCode;
        }
        return isExactly(eventName, "OPEN_MENU_S") ? 'C' : noKey;
    case 'N':
        return isExactly(eventName, "NORTH") ? '2' : noKey;
    case 'S':
        return isExactly(eventName, "SOUTH") ? '4' : noKey;
    case 'W':
        return isExactly(eventName, "WEST") ? '5' : noKey;
    case 'E':
        return isExactly(eventName, "EAST") ? '3' : noKey;
    default:
        return noKey;
    }
}

static_assert(keyCode("OPEN_CLOSE_MENU") == openCloseCode && keyCode("OPEN_MENU_S") == 'C' &&
              keyCode("OK") == 'A' && keyCode("NORTH") == '2' && keyCode("SOUTH") == '4' &&
              keyCode("WEST") == '5' && keyCode("EAST") == '3');
static_assert(keyCode("OPEN") == noKey && keyCode("OKAY") == noKey && keyCode("north") == noKey &&
              keyCode("") == noKey);

} // namespace

void handleMenuEvent(DriverInstance &instance, const char *eventName, const char *action)
{
    if (eventName == nullptr || action == nullptr || !isExactly(action, "press")) {
        return;
    }
    char code = keyCode(eventName);
    if (code == noKey) {
        return;
    }
    if (code == openCloseCode) {
        code = instance.menuOpen ? closeMenuCode : openMenuCode;
        instance.menuOpen = !instance.menuOpen;
    }
    sendShortTelegram(instance, instance.frames.menuKey, code);
}

} // namespace pwc
