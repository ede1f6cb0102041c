// Command state: per command number the menu item's and the toolbar button's bits, the six
// family popups and the busy flag of the top-level menus; and the busy state of the program.
#pragma once

#include <cstdint>

namespace velmora {

// 0 idle, 1 one fit running, 2 a batch of fits running.
extern int busyState;

// Switches the busy state (0, 1 or 2) and the command state with it.
void Application_OnIterate(int state);

}  // namespace velmora
