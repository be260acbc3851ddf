// Menu-key telegrams: the seven buttons that open, close and navigate the
// camera's on-screen menu.
#pragma once

struct DriverInstance;

namespace pwc {

// Sends the menu-key telegram for a "press" of a known button; any other
// action or name does nothing. OPEN_CLOSE_MENU alternates between the open
// and close codes by flipping menuOpen.
void handleMenuEvent(DriverInstance &instance, const char *eventName, const char *action);

} // namespace pwc
