// The graphing menu's items for a window's record, free of any window: which are enabled and
// checked, the residual graph of a window's fit, and the confidence band switched per window.
#pragma once

#include <string>

#include "core/graphattr.h"

namespace velmora {

// Whether item command (GraphCommand) of the graphing menu is enabled for the record a (null:
// the window has none). Information needs a model (not the data plot, not the trial curve);
// QuickCalc and Generate Table also the curve shown, Analyze a window that is not a residual
// graph; Residuals and Confidence Bands a regression's curve window.
bool GraphItemEnabled(const GraphAttr* a, int command);
// Whether the item shows a check mark: Confidence Bands while a's band is drawn.
bool GraphItemChecked(const GraphAttr* a, int command);

// "<model name> Residuals"
std::string ResidualWindowTitle(int id);

// The record of a's model's residual graph as Residuals opens it: a's look, linear axes, the
// points shown, extents from the residuals.
GraphAttr ResidualRecord(const GraphAttr& a);

// Opens the residual graph of a's model as its own graph window (a's look, linear axes, extents
// from the residuals), or brings the one already open forward. 1 with a beep when the model has
// no stored fit or the window cannot open; 0 otherwise.
int OpenResidualGraph(const GraphAttr& a);

// Whether Generate Table and Export offer model id's fit columns (TableAttr::bands,
// ExportAttr::putFitStatistics): a regression whose fit is stored.
bool FitColumnsOffered(int id);

// Switches a's confidence band on or off; returns the new state.
bool ToggleConfidenceBands(GraphAttr& a);

}  // namespace velmora
