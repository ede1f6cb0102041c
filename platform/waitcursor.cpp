/*
 * Counts nested holds on the host's cursor in one depth shared by scopes and the busy state. The
 * depth moves even when host is null.
 */
#include "platform/waitcursor.h"

#include "platform/host.h"

namespace velmora {

namespace {
int depth = 0;
bool busyHeld = false;

void Take() {
    if (depth++ == 0 && host) host->setWaitCursor(true);
}
// The depth > 0 test keeps the count at zero when a scope outlives ResetWaitCursor.
void Give() {
    if (depth > 0 && --depth == 0 && host) host->setWaitCursor(false);
}
}  // namespace

WaitCursorScope::WaitCursorScope() {
    Take();
}

WaitCursorScope::~WaitCursorScope() {
    Give();
}

void HoldBusyWaitCursor(bool busy) {
    if (busy == busyHeld) return;
    busyHeld = busy;
    if (busy)
        Take();
    else
        Give();
}

int WaitCursorDepth() {
    return depth;
}

void ResetWaitCursor() {
    depth = 0;
    busyHeld = false;
}

}  // namespace velmora
