// A key press as the command table knows keys.
#pragma once

#include <QKeyEvent>

#include "commands/commandtable.h"

namespace velmora {

// Starts from an empty binding, so nothing is left over from an earlier key. On false only the two
// modifier flags are set, and the caller must not use k as a key.
inline bool ToKeyBinding(const QKeyEvent* ev, KeyBinding& k) {
    k = {};
    k.ctrl = ev->modifiers() & Qt::ControlModifier;
    k.shift = ev->modifiers() & Qt::ShiftModifier;
    const int key = ev->key();
    switch (key) {
        case Qt::Key_Escape:
            k.key = Key::kEscape;
            return true;
        case Qt::Key_Delete:
            k.key = Key::kDelete;
            return true;
        case Qt::Key_F1:
            k.key = Key::kF1;
            return true;
        case Qt::Key_F2:
            k.key = Key::kF2;
            return true;
        case Qt::Key_Left:
            k.key = Key::kLeft;
            return true;
        case Qt::Key_Right:
            k.key = Key::kRight;
            return true;
        case Qt::Key_Up:
            k.key = Key::kUp;
            return true;
        case Qt::Key_Down:
            k.key = Key::kDown;
            return true;
        default:
            break;
    }
    // Qt numbers its letter keys without gaps, so the distance from Key_A gives the letter. It is
    // upper case with or without Shift: Ctrl+E gives ctrl and 'E'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        k.key = Key::kChar;
        k.ch = static_cast<char>('A' + (key - Qt::Key_A));
        return true;
    }
    return false;
}

}  // namespace velmora
