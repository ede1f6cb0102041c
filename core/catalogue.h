// The model catalogue: every model id 500..538 mapped to its kind, family, coefficients,
// evaluators, initial-guess and fit routines and display name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "errors/types.h"

namespace velmora {

class CurveFit;

using EvalFn = DATATYPE (*)(DATATYPE x);
using EvalWithFn = DATATYPE (*)(const DATATYPE* p, DATATYPE x);
using InitFn = void (*)(DATATYPE* p);
using FitFn = int (*)(CurveFit& cf, long arg);

enum ModelKind : int16_t {
    kKindDirect = 1,         // direct least squares: 500, 501, 502
    kKindNonlinear = 2,      // nonlinear least squares, the user model included
    kKindInterpolation = 3,  // interpolation or data only
    kKindUnknown = 4         // an id outside the catalogue
};

enum ModelFamily : int16_t {
    kFamInterpolation = 1,
    kFamLinear = 2,
    kFamMiscellaneous = 4,
    kFamExponential = 8,
    kFamSigmoidal = 16,
    kFamGrowth = 32,
    kFamPowerLaw = 64,
    kFamPolynomial = 128,
    kFamUser = 256,
    kFamYieldDensity = 512,
    kFamUnknown = 1024
};

struct CFParam {
    int16_t id = 0;             // model id (input); -m for the initial-guess preview of model m
    int16_t kind = 0;           // ModelKind
    int16_t family = 0;         // exactly one ModelFamily bit
    int16_t nParams = 0;        // coefficients; arrays for the splines; points for 503
    DATATYPE* stats = nullptr;  // S, r, sdev; null for kind 3 and before the fit
    DATATYPE* coef = nullptr;   // the stored coefficients, null when not computed
    std::unique_ptr<DATATYPE[]>* coefSlot = nullptr;  // the curveFit slot holding coef
    int slot = -1;                                    // index of coefSlot in curveFit.coef, -1 when none
    EvalFn eval = nullptr;
    EvalWithFn evalWith = nullptr;
    InitFn init = nullptr;
    FitFn fit = nullptr;
    std::string name;  // display name, also the graph window's title
};

// Fills every field of p from p.id. No side effects.
int GetCurvefitParam(CFParam& p);

// Convenience: the record of id.
CFParam ModelParam(int id);

// The display name of model id (for 502 formatted with the given degree).
std::string ModelName(int id, int degree);

}  // namespace velmora
