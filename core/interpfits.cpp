// Fit routines and evaluators of the interpolations (not yet written: they fail cleanly).
#include "core/curvefit.h"
#include "platform/host.h"

namespace velmora {

namespace {
int NotAvailable() {
    host->messageBox("Velmora", "Interpolation is not available in this version.", MB_OK | MB_ICONEXCLAMATION);
    return 1;
}
}  // namespace

int CurveFit::LagrangeInterpolate(CurveFit&, long) { return NotAvailable(); }
int CurveFit::SplineFit(CurveFit&, long) { return NotAvailable(); }
int CurveFit::TSplineFit(CurveFit&, long) { return NotAvailable(); }
int CurveFit::LSplineFit(CurveFit&, long) { return NotAvailable(); }
int CurveFit::QSplineFit(CurveFit&, long) { return NotAvailable(); }

DATATYPE CurveFit::PolynomialEvalI(DATATYPE) { return 0; }
DATATYPE CurveFit::PolynomialEvalI(const DATATYPE*, DATATYPE) { return 0; }
DATATYPE CurveFit::Spline3Eval(DATATYPE) { return 0; }
DATATYPE CurveFit::Spline3Eval(const DATATYPE*, DATATYPE) { return 0; }
DATATYPE CurveFit::TSplineEval(DATATYPE) { return 0; }
DATATYPE CurveFit::TSplineEval(const DATATYPE*, DATATYPE) { return 0; }
DATATYPE CurveFit::LSplineEval(DATATYPE) { return 0; }
DATATYPE CurveFit::LSplineEval(const DATATYPE*, DATATYPE) { return 0; }
DATATYPE CurveFit::QSplineEval(DATATYPE) { return 0; }
DATATYPE CurveFit::QSplineEval(const DATATYPE*, DATATYPE) { return 0; }

}  // namespace velmora
