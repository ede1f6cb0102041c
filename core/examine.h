// Applicability of the models to the data, and the data statistics.
#pragma once

#include "platform/host.h"

namespace velmora {

class CurveFit;

// Condition bits of the data (and of a graph's extents).
enum : int {
    kXZero = 1, kXNegative = 2, kGraphXMinNegative = 4, kGraphXMaxNegative = 8,
    kYZero = 16, kYNegative = 32, kGraphYMinNegative = 64, kGraphYMaxNegative = 128
};

int ExamineData();
int filter(int withGraph, const struct GraphAttr* graph, const CurveFit& cf);
int EnableCFMenu(int grayed);

}  // namespace velmora
