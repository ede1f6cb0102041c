// The data of the search benchmarks (Fitscout, and the searches written with GSL and SciPy beside
// it): a noisy saturating curve over x in [1, 11], positive x and y, so that every family
// applies and the nonlinear models have to work for their fit; loaded as the program loads a
// data set, under a quiet headless host.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "commands/document.h"
#include "commands/resetglobals.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "headless/headlesshost.h"
#include "nonlin/nonlin.h"

namespace velmora::bench {

// The points written by --write and measured in-process.
inline constexpr int kSearchPoints = 1000;

// Point i of n: a logistic curve with a ripple.
inline DATATYPE SearchX(int i, int n) {
    return static_cast<DATATYPE>(1 + 10.0 * i / (n - 1));
}
inline DATATYPE SearchY(int i, int n) {
    const double x = 1 + 10.0 * i / (n - 1);
    return static_cast<DATATYPE>(8 / (1 + 6 * std::exp(-0.7 * x)) + 0.05 * std::sin(13.0 * i));
}

// x and y as the data set, examined as an opened file's.
inline void LoadPoints(const std::vector<DATATYPE>& x, const std::vector<DATATYPE>& y) {
    curveFit.nPoints = static_cast<int>(x.size());
    ApplicationInit();
    std::copy(x.begin(), x.end(), curveFit.x());
    std::copy(y.begin(), y.end(), curveFit.y());
    ExamineData();
}

// The first n points of the curve as the data set.
inline void LoadSearchPoints(int n) {
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < n; ++i) {
        x.push_back(SearchX(i, n));
        y.push_back(SearchY(i, n));
    }
    LoadPoints(x, y);
}

// The kSearchPoints points as a data file at path (tab between x and y, every digit): the
// program's exit status, 0 or 2.
inline int WriteSearchPoints(const char* path) {
    std::FILE* out = std::fopen(path, "w");
    if (!out) return 2;
    for (int i = 0; i < kSearchPoints; ++i)
        std::fprintf(
            out, "%.17g\t%.17g\n", double(SearchX(i, kSearchPoints)), double(SearchY(i, kSearchPoints)));
    return std::fclose(out) == 0 ? 0 : 2;
}

// A headless host that shows nothing, over the program's state as it starts, with no history
// file; the host is gone again when it is.
class QuietHost {
  public:
    QuietHost() {
        headless_.echo = false;
        host = &headless_;
        ResetGlobals();
        historyFile.enabled = false;
    }
    ~QuietHost() {
        headless_.calls.clear();
        host = nullptr;
    }
    QuietHost(const QuietHost&) = delete;
    QuietHost& operator=(const QuietHost&) = delete;

  private:
    HeadlessHost headless_;
};

}  // namespace velmora::bench
