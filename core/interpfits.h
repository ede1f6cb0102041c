// The interpolation fits' own rules: the tension dialog's, free of any window.
// (The fit routines and evaluators themselves are CurveFit members, core/curvefit.h.)
#pragma once

#include <optional>
#include <string>

#include "errors/types.h"

namespace velmora {

// The smallest tension accepted: 2^-125 in the float build (2.3509887e-38).
constexpr DATATYPE kMinTension = 2 * Limits::min();

// Largest point count of the quadratic spline, whose system is dense (3n - 3 unknowns).
constexpr int kMaxQuadraticSplinePoints = 100;

// Resource string asking for sorted data without repeated x (the splines refuse other data).
constexpr int kStrSplineOrder = 71;
// Resource string of an interpolation refused because its stored form misses the data points.
constexpr int kStrInaccurate = 72;

// A tension is accepted when it is at least kMinTension (so never 0, negative or NaN).
bool TensionAccepted(DATATYPE tension);

// The field's text for a tension: "%f", independent of the locale.
std::string TensionText(DATATYPE tension);

// Up arrow on a field that read as value: the doubled value to write back. A doubling beyond the
// largest value beeps and leaves the field alone (nullopt). A field that does not read as a number
// never gets here: the field reader refuses it, and nothing else happens.
std::optional<DATATYPE> TensionUp(DATATYPE value);
// Down arrow: the halved value when it is still accepted; otherwise a beep and nullopt.
std::optional<DATATYPE> TensionDown(DATATYPE value);

// OK: an accepted value becomes curveFit.tension and true is returned; a new value also marks the
// tension spline not fitted, since its moments belong to the tension they were computed with.
// A value too small beeps, shows strings 65/66 and returns false, the dialog staying open.
// Everything that sets the tension (the dialog, the command line) goes through here.
bool AcceptTension(DATATYPE tension);

}  // namespace velmora
