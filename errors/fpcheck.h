// Floating-point fault checks: every computing routine clears the status flags on entry and
// tests them before it stores or returns a result.
#pragma once

namespace velmora {

// Clears division by zero, overflow, underflow, invalid and inexact.
void ClearFPFlags();
// Throws ErrorInfo when division by zero (1), overflow (2) or invalid (7) is raised, in that
// order of precedence, clearing the flags first. The compiler cannot move it across the
// arithmetic it guards.
void CheckFPFlags();
// The code CheckFPFlags would throw, 0 when no fault flag is raised; clears nothing.
int PendingFPFault();

}  // namespace velmora
