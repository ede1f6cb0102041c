// The build-wide value type and the wider type for intermediate products.
#pragma once

#include <cstdint>
#include <limits>

namespace velmora {

#ifdef VELMORA_DOUBLE
using DATATYPE = double;
using Extended = long double;  // products and quotients formed wider than storage
// Extended arithmetic runs on the x87 unit, whose status the fast test cannot read alone.
#define VELMORA_EXTENDED_X87 1
#else
using DATATYPE = float;
using Extended = double;
#endif

using Limits = std::numeric_limits<DATATYPE>;

// 1 for the single-precision build, 0 for the double-precision build.
int GetPrecision();

// Number of model ids 500..538.
constexpr int kFirstModel = 500;
constexpr int kLastModel = 538;
constexpr int kModelCount = kLastModel - kFirstModel + 1;

}  // namespace velmora
