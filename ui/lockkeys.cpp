/*
 * Asks the X server whether the two lock lamps are lit, and gives no value where there is no X11
 * display to ask.
 */
#include "ui/lockkeys.h"

#include <QGuiApplication>

#if VELMORA_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace velmora {

std::optional<LockKeys> ReadLockKeys() {
#if VELMORA_HAVE_X11
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* dpy = x11 ? x11->display() : nullptr;
    if (!dpy) return std::nullopt;
    // The indicators by their names: their numbers differ between keyboard maps.
    auto lit = [dpy](const char* name, bool& on) {
        // True looks the name up without creating it; None then means that the server does not
        // know this lamp.
        const Atom atom = XInternAtom(dpy, name, True);
        Bool state = False;
        if (atom == None || !XkbGetNamedIndicator(dpy, atom, nullptr, &state, nullptr, nullptr)) return false;
        on = state != False;
        return true;
    };
    LockKeys k;
    // Both are asked before the test: one lamp found is enough, and the other stays false.
    const bool caps = lit("Caps Lock", k.caps), num = lit("Num Lock", k.num);
    if (!caps && !num) return std::nullopt;
    return k;
#else
    return std::nullopt;
#endif
}

}  // namespace velmora
