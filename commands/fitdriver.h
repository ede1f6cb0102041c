// The fit driver: a model command ends here; it fits the model when needed and opens its graph.
#pragma once

namespace velmora {

class CurveFit;

// Fits model id when it is not fitted yet and opens its graph window. 0 when a window was
// opened, 1 when nothing was opened.
int HandleAll(CurveFit& cf, int id);
// 1 when an open window of the model was brought to the front, 0 when HandleAll must run (a
// window whose fit was invalidated is closed first).
int PopGraphWindow(int id);

}  // namespace velmora
