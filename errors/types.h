// The build-wide value type and the wider type for intermediate products.
#pragma once

#include <cstdint>
#include <limits>

namespace velmora {

// Extended is double in both builds: wider than storage in the float build; in the double build
// the x87 long double would cost its slower arithmetic and the test of a second status register on
// every evaluation, for no measured gain in the results.
#ifdef VELMORA_DOUBLE
using DATATYPE = double;
#else
using DATATYPE = float;
#endif
using Extended = double;  // products and quotients formed wider than (or as wide as) storage

using Limits = std::numeric_limits<DATATYPE>;

// 1 for the single-precision build, 0 for the double-precision build.
int GetPrecision();

// Number of model ids 500..538.
constexpr int kFirstModel = 500;
constexpr int kLastModel = 538;
constexpr int kModelCount = kLastModel - kFirstModel + 1;

}  // namespace velmora
