// The fit driver: a model command ends here; it fits the model when needed and opens its graph.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class CurveFit;

// Ask-first flags of the polynomial (502), tension spline (511) and user model (533) commands.
extern uint8_t askPolyDegree;
extern uint8_t askTension;
extern uint8_t askUserModel;

// Completion message of the last fit, and the final iteration count beside it (for the CLI).
extern std::string fitMessageText;
extern int fitIterations;

// 0 when a graph window was opened, 1 when nothing was opened.
int HandleAll(CurveFit& cf, int id);
// 1 when an existing window of the model was brought to the front, 0 when HandleAll must run.
int PopGraphWindow(int id);
// Frees every coefficient array of every model and empties the slots.
void DeAllocCoeff();

}  // namespace velmora
