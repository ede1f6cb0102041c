// Applicability of the models to the data, and the data statistics.
#pragma once

#include "platform/host.h"

namespace velmora {

class CurveFit;
struct GraphAttr;

// Condition bits of the data (and of a graph's extents); they combine.
enum : int {
    kXZero = 1,                // some |x| below the smallest normal value
    kXNegative = 2,            // some x negative (and not zero in the sense above)
    kGraphXMinNegative = 4,    // the graph's xMin < 0
    kGraphXMaxNegative = 8,    // the graph's xMax < 0
    kYZero = 16,               // some |y| below the smallest normal value
    kYNegative = 32,           // some y negative
    kGraphYMinNegative = 64,   // the graph's yMin < 0
    kGraphYMaxNegative = 128,  // the graph's yMax < 0
};

// Menu item values of EnableCFMenu's argument.
enum : int { MF_ENABLED = 0, MF_GRAYED = 1 };

// Re-examines curveFit: enables the commands that need data, grays the models the data cannot
// take, recomputes the statistics, updates the grid's scroll range, and after an edit
// invalidates every fit and redraws the graphs. Callers ignore the result.
int ExamineData();

// Condition bits of cf's points; with withGraph != 0 also of graph's extents.
int filter(int withGraph, const GraphAttr* graph, const CurveFit& cf);

// The data statistics of cf's points (extremes, means, sample deviations) into cf.
void ComputeDataStatistics(CurveFit& cf);

// Grays (MF_GRAYED) or enables (MF_ENABLED) the data-dependent commands and toolbar buttons.
int EnableCFMenu(int grayed);

}  // namespace velmora
