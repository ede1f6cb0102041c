// The fit driver: a model command ends here; it fits the model when needed and opens its graph.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class CurveFit;

// Ask-first flags of the polynomial (502), tension spline (511) and user model (533) commands:
// while set, the command opens its dialog before it calls the driver.
extern uint8_t askPolyDegree;
extern uint8_t askTension;
extern uint8_t askUserModel;

// Completion message of the last fit (the driver moves it into the new graph record), and the
// final iteration count beside it (for the CLI).
extern std::string fitMessageText;
extern int fitIterations;

// Fits model id when it is not fitted yet and opens its graph window. 0 when a window was
// opened, 1 when nothing was opened.
int HandleAll(CurveFit& cf, int id);
// 1 when an open window of the model was brought to the front, 0 when HandleAll must run (a
// window whose fit was invalidated is closed first).
int PopGraphWindow(int id);
// Frees every coefficient array of every model and empties the slots; fitDone and the windows
// are left to the caller.
void DeAllocCoeff();

// Title of model id's graph window (502 with the current polyDegree).
std::string GraphWindowTitle(int id);

}  // namespace velmora
