// The Caps Lock and Num Lock states for the status bar's CAPS and NUM panels. Qt does not tell
// them; the X11 keyboard extension does, so they are read there when the program runs on X11
// (also under XWayland). Elsewhere (Wayland, offscreen) they are unknown and the panels stay empty.
#pragma once

#include <optional>

namespace velmora {

struct LockKeys {
    bool caps = false;
    bool num = false;
};

std::optional<LockKeys> ReadLockKeys();

}  // namespace velmora
