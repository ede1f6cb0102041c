// The fit driver's process-wide state: the ask-first flags, the completion message, the running
// flag; DeAllocCoeff and the graph window titles. HandleAll itself is commands/fitdriver.h.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class CurveFit;
class ErrorInfo;

// Ask-first flags of the polynomial (502), tension spline (511) and user model (533) commands:
// while set, the command opens its dialog before it calls the driver.
extern uint8_t askPolyDegree;
extern uint8_t askTension;
extern uint8_t askUserModel;

// Completion message of the last fit (the driver moves it into the new graph record), and the
// final iteration count beside it (for the CLI).
extern std::string fitMessageText;
extern int fitIterations;

// Set while HandleAll runs a fit: events let through by the fit must not start another one,
// since the state of a running fit exists once.
extern bool fitRunning;

// Frees every coefficient array of every model and empties the slots; fitDone and the windows
// are left to the caller.
void DeAllocCoeff();

// The one tail of every fit routine. StoreFit records a result the routine has stored in the
// model's coefficients: model id counts as fitted (fitDone = done: 1, or the polynomial's
// degree), its statistics are computed, the ranking is rebuilt and it becomes lastModel.
void StoreFit(CurveFit& cf, int id, uint8_t done = 1);
// ReportFitError handles an ErrorInfo a fit routine caught, so that nothing is stored: the model
// id stamped, a single fit's busy state left, a cancel during a batch passed on (rethrown); a
// stop, a cancel and a cancelled guess dialog end silently; anything else is reported through
// ErrorHandle (silent in a batch, which turns the code into kErrInBatch). True when the error
// was shown to the user.
bool ReportFitError(ErrorInfo& e, int id);
// Leaves the busy state of a single fit (1); a batch's (2) is its command's to end.
void EndSingleFitBusy();

// Title of model id's graph window (502 with the current polyDegree).
std::string GraphWindowTitle(int id);

}  // namespace velmora
