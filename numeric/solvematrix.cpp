/*
 * Solves dense linear systems in place and forms integer powers, computing each step in Extended
 * and rounding to DATATYPE when it is stored.
 */
#include "numeric/solvematrix.h"

#include "errors/fpcheck.h"

namespace velmora {

DATATYPE power(DATATYPE x, int n) {
    DATATYPE r = 1;
    for (int i = 0; i < n; ++i) r = static_cast<DATATYPE>(Extended(r) * Extended(x));
    return r;
}

int SolveMatrix(DATATYPE* a, int n) {
    const int stride = n + 1;
    // Flags left by earlier arithmetic would otherwise fail the test after the first pivot.
    ClearFPFlags();
    for (int i = 0; i < n; ++i) {
        DATATYPE* row = a + std::ptrdiff_t{i} * stride;
        // A copy, like f below: the loop overwrites row[i] while later columns still need the old
        // value.
        const DATATYPE p = row[i];
        // The pivot is tested explicitly, so a zero pivot fails the same way at every -O level.
        if (p == 0) {
            ClearFPFlags();
            return 1;
        }
        for (int c = 0; c <= n; ++c) row[c] = static_cast<DATATYPE>(Extended(row[c]) / Extended(p));
        for (int r = 0; r < n; ++r) {
            if (r == i) continue;
            DATATYPE* other = a + std::ptrdiff_t{r} * stride;
            const DATATYPE f = other[i];
            for (int c = 0; c <= n; ++c)
                other[c] = static_cast<DATATYPE>(Extended(other[c]) - Extended(f) * Extended(row[c]));
        }
        if (PendingFPFault()) {
            ClearFPFlags();
            return 1;
        }
    }
    // Sources lie at index n or beyond, past all targets, so nothing unread is overwritten; n = 2
    // reads a[2] and a[5].
    for (int i = 0; i < n; ++i) a[i] = a[i * stride + n];
    return 0;
}

}  // namespace velmora
