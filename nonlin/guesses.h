// Helpers of the initial-guess routines (the routines themselves are CurveFit members), and the
// data they read.
#pragma once

#include "errors/types.h"

namespace velmora {

// The points and statistics the initial-guess routines read: the data set's, or, on this thread
// while a GuessDataScope lives, another set (the data rescaled for a second start).
struct GuessData {
    int n = 0;
    const DATATYPE* x = nullptr;
    const DATATYPE* y = nullptr;
    DATATYPE minX = 0, maxX = 0, minY = 0, maxY = 0, meanX = 0, meanY = 0;
};

class GuessDataScope {
  public:
    explicit GuessDataScope(const GuessData& data);
    ~GuessDataScope();
    GuessDataScope(const GuessDataScope&) = delete;
    GuessDataScope& operator=(const GuessDataScope&) = delete;

  private:
    const GuessData* previous_;
};

// q[0] - q[1]·(1 + x)^(-1/x), rounded to DATATYPE. Its root d is the Richards exponent for which
// the curve's value at its inflection, a·(1 + d)^(-1/d), equals q[0] (q = (meanY, a)).
DATATYPE RichardsMinFunc(DATATYPE* q, DATATYPE x);

}  // namespace velmora
