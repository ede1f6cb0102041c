// The catalogue of models 500..538: one row per model.
#include "core/catalogue.h"

#include <array>
#include <cstdio>

#include "core/curvefit.h"
#include "core/fits.h"
#include "core/resources.h"
#include "nonlin/guessstate.h"
#include "nonlin/nlinreg.h"
#include "usermodel/usermod.h"

namespace velmora {

// The parameter limits of the different layers are one limit: a user model's letters a .. s are
// the nonlinear fit's parameters, and the polynomial's coefficients (degree 19 and the constant)
// fill the coefficient array and the guess dialog's trial vector.
static_assert(kMaxUserParams == kMaxNonlinParams, "a user model's parameters are the fit's");
static_assert(kMaxPolyDegree + 1 == kPolyCoefRoom, "the highest degree fills the coefficient array");
static_assert(kTrialVectorSize == kPolyCoefRoom, "the trial vector holds every coefficient");
static_assert(kMaxNonlinParams < kPolyCoefRoom, "a nonlinear model's parameters fit the array");

namespace {

struct Row {
    int16_t id;
    int16_t kind;
    int16_t family;
    int16_t nParams;  // -1: computed at lookup (502, 503, 533)
    int slot;         // first coefficient slot, -1 none
    EvalFn eval;
    EvalWithFn evalWith;
    InitFn init;
    FitFn fit;
};

#define EV(name) static_cast<EvalFn>(&CurveFit::name), static_cast<EvalWithFn>(&CurveFit::name)
// clang-format off
#define NL(id, fam, n, ev, in) \
    Row { id, kKindNonlinear, fam, n, kSlot##id, EV(ev), &CurveFit::in, &CurveFit::NonlinearPrepareFit }
#define IP(id, n, ev, fit) \
    Row { id, kKindInterpolation, kFamInterpolation, n, kSlot##id, EV(ev), nullptr, &CurveFit::fit }

const std::array<Row, kModelCount> kRows = {{
    {500, kKindDirect, kFamLinear, 2, kSlot500, EV(LinearEval), nullptr, &CurveFit::LinearFit},
    {501, kKindDirect, kFamLinear, 3, kSlot501, EV(QuadraticEval), nullptr, &CurveFit::QuadraticFit},
    {502, kKindDirect, kFamPolynomial, -1, kSlot502, EV(PolynomialEval), nullptr, &CurveFit::PolynomialFit},
    IP(503, -1, PolynomialEvalI, LagrangeInterpolate),
    NL(504, kFamExponential, 2, ExponentialEval, ExponentialInit),
    NL(505, kFamPowerLaw, 2, PowerEval, PowerInit),
    NL(506, kFamGrowth, 2, SatgrowEval, SatgrowInit),
    NL(507, kFamGrowth, 2, ExpAssocEval, ExpAssocInit),
    NL(508, kFamExponential, 2, RecipLogEval, RecipLogInit),
    NL(509, kFamMiscellaneous, 3, HeatCapEval, HeatCapInit),
    IP(510, 4, Spline3Eval, SplineFit),
    IP(511, 1, TSplineEval, TSplineFit),
    NL(512, kFamExponential, 2, LogEval, LogInit),
    IP(513, 2, LSplineEval, LSplineFit),
    NL(514, kFamPowerLaw, 3, HoerlEval, HoerlInit),
    NL(515, kFamMiscellaneous, 3, GaussEval, GaussInit),
    NL(516, kFamExponential, 3, VapPresEval, VapPresInit),
    NL(517, kFamSigmoidal, 3, GompEval, GompInit),
    NL(518, kFamMiscellaneous, 2, HyperEval, HyperInit),
    NL(519, kFamPowerLaw, 2, RootEval, RootInit),
    IP(520, 3, QSplineEval, QSplineFit),
    {521, kKindInterpolation, kFamInterpolation, 0, -1, nullptr, nullptr, nullptr, &CurveFit::DataOnlyFit},
    NL(522, kFamExponential, 2, ModExpEval, ModExpInit),
    NL(523, kFamYieldDensity, 2, RecipLineEval, RecipLineInit),
    NL(524, kFamPowerLaw, 2, ModPowerEval, ModPowerInit),
    NL(525, kFamPowerLaw, 2, GeomEval, GeomInit),
    NL(526, kFamPowerLaw, 2, ModGeomEval, ModGeomInit),
    NL(527, kFamPowerLaw, 3, ModHoerlEval, ModHoerlInit),
    NL(528, kFamSigmoidal, 3, LogisticEval, LogisticInit),
    NL(529, kFamMiscellaneous, 4, SineEval, SineInit),
    NL(530, kFamSigmoidal, 4, RichardsEval, RichardsInit),
    NL(531, kFamSigmoidal, 4, MMFEval, MMFInit),
    NL(532, kFamSigmoidal, 4, WeibullEval, WeibullInit),
    // The user model keeps its coefficients in the current user model, not in a slot here.
    {533, kKindNonlinear, kFamUser, -1, -1, EV(UserEval), &CurveFit::UserInit, &CurveFit::UserFit},
    NL(534, kFamYieldDensity, 3, RecipQuadEval, RecipQuadInit),
    NL(535, kFamYieldDensity, 3, BleasEval, BleasInit),
    NL(536, kFamYieldDensity, 3, HarrisEval, HarrisInit),
    NL(537, kFamMiscellaneous, 4, RationalEval, RationalInit),
    NL(538, kFamGrowth, 3, ExpAssoc3Eval, ExpAssoc3Init),
}};
// clang-format on
#undef IP
#undef NL
#undef EV

static_assert(kRows.size() == 39, "one catalogue row per model id 500..538");

}  // namespace

// Resource string id + 1000; for 502 string 1502 is a printf format taking the degree, except
// that degree 3 reads "3rd".
std::string ModelName(int id, int degree) {
    if (id == 502) {
        if (degree == 3) return "3rd degree Polynomial Fit";
        char buf[64];
        std::snprintf(buf, sizeof buf, LoadString(kStrPolynomialName).c_str(), degree);
        return buf;
    }
    return LoadString(id + 1000);
}

int GetCurvefitParam(CFParam& p) {
    const int16_t requested = p.id;
    const int id = requested < 0 ? -int{requested} : int{requested};
    p = CFParam{};
    p.id = requested;
    if (id < kFirstModel || id > kLastModel) {
        p.kind = kKindUnknown;
        p.family = kFamUnknown;
        return 0;
    }
    const Row& row = kRows[static_cast<std::size_t>(id - kFirstModel)];
    p.kind = row.kind;
    p.family = row.family;
    p.eval = row.eval;
    p.evalWith = row.evalWith;
    p.init = row.init;
    p.fit = row.fit;
    // The polynomial is described at the degree it works at: the fitted one while it is fitted,
    // so a degree changed since (Preferences, the degree dialog) cannot mislead its evaluator,
    // parameter count and statistics.
    const int degree = CurrentPolyDegree();
    p.name = ModelName(id, degree);
    switch (id) {
        case 502:
            p.nParams = static_cast<int16_t>(degree + 1);
            break;
        case 503:
            p.nParams = static_cast<int16_t>(curveFit.nPoints);
            break;
        case 533:
            p.nParams = static_cast<int16_t>(UserModelParamCount());
            break;
        default:
            p.nParams = row.nParams;
    }
    // The statistics block follows the coefficients (the polynomial's after its 20 coefficient
    // cells); like coef it is null until the model has been fitted.
    if (id == 533) {
        p.coef = UserModelCoef();
        if (p.coef) p.stats = p.coef + p.nParams;
    } else if (row.slot >= 0) {
        p.slot = row.slot;
        p.coefSlot = &curveFit.coef[row.slot];
        p.coef = curveFit.coef[row.slot].get();
        if (p.coef && row.kind != kKindInterpolation)
            p.stats = p.coef + (id == 502 ? kPolyCoefRoom : p.nParams);
    }
    // Preview of model m for the initial-guess dialog: m's curve over the trial vector, drawn
    // like a data-only graph.
    if (requested < 0) {
        p.coef = GuessDialogTrialVector();
        p.stats = nullptr;
        p.coefSlot = nullptr;
        p.slot = -1;
        p.kind = kKindInterpolation;
        p.family = kFamInterpolation;
        p.fit = &CurveFit::DataOnlyFit;
    }
    return 0;
}

CFParam ModelParam(int id) {
    CFParam p;
    p.id = static_cast<int16_t>(id);
    GetCurvefitParam(p);
    return p;
}

}  // namespace velmora
