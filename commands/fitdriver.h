// The fit driver: a model command ends here; it fits the model when needed and opens its graph.
#pragma once

namespace velmora {

class CurveFit;

// What a model command did about its graph window.
enum class GraphWindowOutcome {
    kOpened,    // a window was opened (after a fit when the model was not fitted yet)
    kRefitted,  // the new fit is shown in the model's window kept open through a change of the data
    kRaised,    // the open window of the fitted model was brought to the front
    kNone,      // nothing was shown
};

// Fits model id when it is not fitted yet and opens its graph window, or shows the new fit in
// the model's window kept open through a change of the data: kOpened or kRefitted, kNone when
// nothing was shown.
GraphWindowOutcome HandleAll(CurveFit& cf, int id);
// kRaised when an open window of the model was brought to the front, kNone when HandleAll must
// run (a window whose fit was invalidated stays open, and HandleAll refits into it; its residual
// graphs are closed).
GraphWindowOutcome PopGraphWindow(int id);

}  // namespace velmora
