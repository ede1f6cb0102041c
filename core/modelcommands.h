// The model commands 500..538 as the main window, the CLI and the code that sends commands
// (Fitscout's winner, Calculate Groups) give them.
#pragma once

namespace velmora {

// Runs model command id. The polynomial (502), the tension spline (511) and the user model (533)
// ask their dialog first while their ask-first flag is set; with the flag clear they fit at once
// with the current degree, tension or user model and set the flag again. Every other model
// brings its open window to the front or runs the fit driver. Returns 0 when a graph window was
// opened or brought to the front, 1 when nothing was shown.
int DoModelCommand(int id);

}  // namespace velmora
