// Formulas of the nonlinear models (not yet written: every evaluation fails cleanly).
#include "core/curvefit.h"
#include "errors/error.h"

namespace velmora {

DATATYPE CurveFit::ExponentialEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ExponentialEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::PowerEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::PowerEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::SatgrowEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::SatgrowEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ExpAssocEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ExpAssocEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RecipLogEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RecipLogEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::HeatCapEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::HeatCapEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::LogEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::LogEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::HoerlEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::HoerlEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::GaussEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::GaussEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::VapPresEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::VapPresEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::GompEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::GompEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::HyperEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::HyperEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RootEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RootEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ModExpEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ModExpEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RecipLineEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RecipLineEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ModPowerEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ModPowerEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::GeomEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::GeomEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ModGeomEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ModGeomEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ModHoerlEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ModHoerlEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::LogisticEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::LogisticEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::SineEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::SineEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RichardsEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RichardsEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::MMFEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::MMFEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::WeibullEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::WeibullEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RecipQuadEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RecipQuadEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::BleasEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::BleasEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::HarrisEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::HarrisEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RationalEval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::RationalEval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ExpAssoc3Eval(DATATYPE) { ThrowError(kErrOtherFP, "model"); }
DATATYPE CurveFit::ExpAssoc3Eval(const DATATYPE*, DATATYPE) { ThrowError(kErrOtherFP, "model"); }

}  // namespace velmora
