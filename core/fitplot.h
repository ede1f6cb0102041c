// What a graph window plots beside the data and the fitted curve: the residuals of the model's
// stored fit against x, and the curve's 95 % confidence band.
#pragma once

#include <optional>
#include <vector>

#include "core/fitstats.h"
#include "core/graphattr.h"

namespace velmora {

struct CFParam;

// y − f(x) at every point of the data set, in row order, f the curve with the stored
// coefficients (the curve the window draws, so a window whose fit was invalidated by an edit
// shows the old curve's residuals, as it shows the old curve). Empty when p has no curve. Throws
// the model's ErrorInfo when it cannot be evaluated at a point.
std::vector<double> PlotResiduals(const CFParam& p);

// The statistics the band of g is drawn from: present when g asks for bands, plots the curve of
// a regression model whose fit is still stored, and the covariance is determined.
std::optional<FitStats> BandStats(const GraphAttr& g);

// The band's pen colour: the curve's colour halfway to white.
COLORREF BandColor(COLORREF curve);

}  // namespace velmora
