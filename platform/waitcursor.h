// The wait cursor while work runs. Scopes nest: the first switches the host's cursor on, the
// last to end switches it off; the busy state of a fit holds one level of its own. So a table
// written or a file read during a fit leaves the fit's cursor on, and every way out (an
// ErrorInfo too) takes its own level away.
#pragma once

namespace velmora {

class WaitCursorScope {
  public:
    WaitCursorScope();
    ~WaitCursorScope();
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;
};

// The busy state's level: taken when busy turns true, given back when it turns false; calling
// it again with the same value changes nothing.
void HoldBusyWaitCursor(bool busy);

// Levels held now (scopes and the busy state's).
int WaitCursorDepth();
// Back to no level without telling the host (a test's fresh start).
void ResetWaitCursor();

}  // namespace velmora
