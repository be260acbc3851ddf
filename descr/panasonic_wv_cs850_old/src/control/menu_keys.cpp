#include "control/menu_keys.h"

#include <cstring>
#include <string_view>

#include "control/telegram_frame.h"
#include "interface/driver_instance.h"

namespace pwc {
namespace {

constexpr char menuKeyBody[7] = "002194";

struct MenuKey {
    std::string_view eventName;
    char code;
};

// OPEN_CLOSE_MENU is handled apart: its code depends on menuOpen.
constexpr std::string_view openCloseMenu = "OPEN_CLOSE_MENU";
constexpr char openMenuCode = '0';
constexpr char closeMenuCode = '1';

constexpr MenuKey menuKeys[] = {
    {"OPEN_MENU_S", 'C'}, {"OK", 'A'},   {"NORTH", '2'},
    {"SOUTH", '4'},       {"WEST", '5'}, {"EAST", '3'},
};

} // namespace

void handleMenuEvent(DriverInstance &instance, const char *eventName, const char *action)
{
    if (eventName == nullptr || action == nullptr || std::strcmp(action, "press") != 0) {
        return;
    }
    const std::string_view name(eventName);
    if (name == openCloseMenu) {
        const char code = instance.menuOpen ? closeMenuCode : openMenuCode;
        instance.menuOpen = !instance.menuOpen;
        sendShortTelegram(instance, menuKeyBody, code);
        return;
    }
    for (const MenuKey &key : menuKeys) {
        if (name == key.eventName) {
            sendShortTelegram(instance, menuKeyBody, key.code);
            return;
        }
    }
}

} // namespace pwc
