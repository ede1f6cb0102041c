// The fit driver: a model command ends here; it fits the model when needed and opens its graph.
#pragma once

namespace velmora {

class CurveFit;

// Fits model id when it is not fitted yet and opens its graph window, or shows the new fit in
// the model's window kept open through a change of the data. 0 when a window was opened or
// refitted, 1 when nothing was shown.
int HandleAll(CurveFit& cf, int id);
// 1 when an open window of the model was brought to the front, 0 when HandleAll must run (a
// window whose fit was invalidated stays open, and HandleAll refits into it; its residual
// graphs are closed).
int PopGraphWindow(int id);

}  // namespace velmora
