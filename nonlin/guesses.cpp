// Initial-guess routines of the nonlinear models (not yet written).
#include "core/curvefit.h"

namespace velmora {

void CurveFit::ExponentialInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::PowerInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::SatgrowInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::ExpAssocInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::RecipLogInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::HeatCapInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::LogInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::HoerlInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::GaussInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::VapPresInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::GompInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::HyperInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::RootInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::ModExpInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::RecipLineInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::ModPowerInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::GeomInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::ModGeomInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::ModHoerlInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::LogisticInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::SineInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::RichardsInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::MMFInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::WeibullInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::RecipQuadInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::BleasInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::HarrisInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::RationalInit(DATATYPE* p) { p[0] = 1; }
void CurveFit::ExpAssoc3Init(DATATYPE* p) { p[0] = 1; }

}  // namespace velmora
