#include "numeric/integrat.h"

#include <cmath>
#include <vector>

#include "errors/error.h"
#include "errors/fpcheck.h"

namespace velmora {

namespace {

constexpr int32_t kMinIntervals = 3;           // fewer intervals than this become kDefaultIntervals
constexpr int32_t kDefaultIntervals = 4;       // also the first row of the Romberg table
constexpr int kRombergRows = 13;               // the last row uses 4 * 2^12 = 16384 intervals
constexpr double kRelativeTolerance = 0.0001;  // 0.01 % change along the diagonal

void LetEventsThrough(const IntegrateStruct* req) {
    if (req->letEventsThrough) req->letEventsThrough();
}

// f(a + i h), the sample point rounded to DATATYPE.
DATATYPE Sample(DATATYPE (*f)(DATATYPE), DATATYPE a, int32_t i, DATATYPE h) {
    return f(static_cast<DATATYPE>(Extended(a) + Extended(i) * Extended(h)));
}

}  // namespace

int Simpsons(IntegrateStruct* req) {
    if (req->intervals < kMinIntervals) req->intervals = kDefaultIntervals;
    if (req->intervals % 2) ++req->intervals;
    const int32_t n = req->intervals;
    const DATATYPE a = req->lower;
    const DATATYPE b = req->upper;
    try {
        ClearFPFlags();
        const DATATYPE width = static_cast<DATATYPE>(Extended(b) - Extended(a));
        const DATATYPE h = static_cast<DATATYPE>(Extended(width) / Extended(n));
        // The sums stay in DATATYPE: that rounding is part of the result.
        DATATYPE odd = 0;
        for (int32_t i = 1; i < n; i += 2) odd = static_cast<DATATYPE>(odd + Sample(req->function, a, i, h));
        CheckFPFlags();
        LetEventsThrough(req);
        ClearFPFlags();
        DATATYPE even = 0;
        for (int32_t i = 2; i < n; i += 2)
            even = static_cast<DATATYPE>(even + Sample(req->function, a, i, h));
        const Extended sum =
            Extended(req->function(a)) + 4 * Extended(odd) + 2 * Extended(even) + Extended(req->function(b));
        const DATATYPE result = static_cast<DATATYPE>(sum * Extended(width) / 3 / Extended(n));
        CheckFPFlags();
        req->result = result;
    } catch (const ErrorInfo&) {
        return 1;
    }
    return 0;
}

int Romberg(IntegrateStruct* req) {
    // Row j holds j + 1 entries; the vector releases the table on every path.
    std::vector<std::vector<DATATYPE>> r(kRombergRows);
    for (int j = 0; j < kRombergRows; ++j) r[j].resize(j + 1);

    req->intervals = kDefaultIntervals;
    if (Simpsons(req)) ThrowError(kErrIntegration);
    r[0][0] = req->result;
    for (int j = 1; j < kRombergRows; ++j) {
        req->intervals *= 2;
        if (Simpsons(req)) ThrowError(kErrIntegration);
        LetEventsThrough(req);
        ClearFPFlags();
        r[j][0] = req->result;
        // The weights 4 and 3 in every column, not 4^k.
        for (int k = 1; k <= j; ++k)
            r[j][k] = static_cast<DATATYPE>((4 * Extended(r[j][k - 1]) - Extended(r[j - 1][k - 1])) / 3);
        CheckFPFlags();
        const Extended c = std::fabs(r[0][0]) < Limits::min() ? Extended(1) : Extended(r[0][0]);
        if (std::fabs((Extended(r[j][j]) - Extended(r[j - 1][j - 1])) / c) < kRelativeTolerance) {
            req->result = r[j][j];
            return 0;
        }
    }
    req->result = r[kRombergRows - 1][kRombergRows - 1];
    return 1;
}

}  // namespace velmora
