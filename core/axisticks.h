// Round extents, ticks and labels for the "auto" tick format: steps of 1, 2, 2.5 or 5 times a
// power of ten, ticks at integer multiples of the step, labels with the fewest digits that tell
// them apart.
#pragma once

#include <string>
#include <vector>

namespace velmora {

// A step of 1, 2, 2.5 or 5 x 10^n near span / intervals (span > 0 and finite; else 1).
double NiceStep(double span, int intervals);

// The minor ticks between two major ticks of a round step: 4 for 1, 2.5 and 5 (fifths and
// halves of a unit), 3 for 2 (halves).
int NiceMinorTicks(double step);

struct NiceRange {
    double lo = 0, hi = 1, step = 0.2;
    int minors = 4;
};

// The data range [mn, mx] widened a little and snapped outward to a round step, about five to
// eight steps across. One value, or a range below `resolution` of its magnitude (the storage's
// epsilon), is widened around it first, so the range is never empty.
NiceRange NiceExtent(double mn, double mx, double resolution);

// The ticks of one axis. On a linear axis the positions are data values; on a logarithmic axis
// they are exponents of ten.
struct AxisTicks {
    std::vector<double> major;
    std::vector<std::string> labels;  // one per major tick
    std::vector<double> minor;
};

// More ticks than this across one axis are refused (ErrorInfo, kErrDomain): the step is too small
// to draw.
constexpr int kMaxAxisTicks = 10000;

// A linear axis from lo to hi: majors at the multiples of step inside it, `minors` minor ticks in
// every step (also before the first and after the last major).
AxisTicks LinearTicks(double lo, double hi, double step, int minors);

// A logarithmic axis over the decades lo..hi (integers): majors at decades, every k-th decade
// when there are many; with three decades or fewer also at 2 and 5 times them.
AxisTicks LogTicks(int lo, int hi);

// Labels of values on a step: plain decimals inside about 1e-3..1e5, e-notation ("2.5e-7",
// "1e6") outside, trailing zeros dropped, "-0" read as "0".
std::vector<std::string> RoundLabels(const std::vector<double>& values, double step);

}  // namespace velmora
