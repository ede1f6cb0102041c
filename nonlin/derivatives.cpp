// The finite-difference derivatives of MARQLEV (nonlin/derivatives.h).
#include "nonlin/derivatives.h"

#include <vector>

#include "errors/fpstatus.h"

namespace velmora {

namespace marqlev {

void ThrowRaised() {
    fpstatus::ThrowRaisedFault();
}

DATATYPE Tested(DATATYPE v) {
    // Throws before v is returned, so a caller never stores the result of faulted arithmetic.
    ThrowRaised();
    return v;
}

}  // namespace marqlev

DATATYPE QuickDerivativeInPlace(ModelFn model, int j, DATATYPE x, DATATYPE* p) {
    // Stepwise, as a lone call has no sweep to test the status at its end.
    return marqlev::QuickDerivativeAt<true>(model, j, x, p);
}

DATATYPE ExtrapolatedDerivativeInPlace(ModelFn model, int j, DATATYPE x, DATATYPE* p) {
    // At p[j] = 0.005 the step is scaled, since 0.0001 exceeds 0.01 · 0.005; at 0 it stays fixed.
    return marqlev::ExtrapolatedDerivativeAt<true>(model, j, x, p);
}

DATATYPE QuickDerivative(ModelFn model, int n, int j, DATATYPE x, const DATATYPE* p) {
    // Shifts touch only the copy, so p stays intact even when a fault throws; j must be below n.
    std::vector<DATATYPE> copy(p, p + n);
    return QuickDerivativeInPlace(model, j, x, copy.data());
}

DATATYPE ExtrapolatedDerivative(ModelFn model, int n, int j, DATATYPE x, const DATATYPE* p) {
    // One copy serves every halving, as each difference restores p[j] before the next.
    std::vector<DATATYPE> copy(p, p + n);
    return ExtrapolatedDerivativeInPlace(model, j, x, copy.data());
}

}  // namespace velmora
