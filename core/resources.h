// The numbered texts of the program: the resource module's string table and the program's own.
#pragma once

#include <string>

namespace velmora {

// The resource strings the program names in its code: message box captions (kCap...) and texts.
enum StringId : int {
    kStrSavePrompt = 1,  // "has been changed. ... Save file before closing?"
    kCapPreferences = 3,
    kStrNothingFitted = 8,  // Fitscout found no model to fit
    kCapFitscout = 9,
    kCapUserModel = 10,
    kStrBadExpression = 11,
    kCapTooManyPoints = 12,
    kStrTooManyPoints = 13,  // sorting and the splines need fewer than 16375 points
    kCapInitialGuesses = 14,
    kStrNoGuesses = 15,  // the guesses could not be computed from the data
    kCapDeleteUserModel = 29,
    kStrDeleteUserModel = 30,
    kCapReadOnly = 31,
    kStrReadOnly = 32,
    kCapPrune = 45,
    kStrPruneRemovesAll = 46,
    kCapCalculateGroups = 47,
    kStrNoGroupFitted = 48,
    kCapPolynomialFit = 49,
    kStrPolynomialPoints = 50,  // a polynomial fit needs at least 5 points
    kStrQuadSplinePoints = 61,
    kCapQuadraticSpline = 62,
    kCapPolynomialDegree = 63,
    kStrPolynomialDegree = 64,  // the rule for the degree
    kCapTensionSpline = 65,
    kStrTension = 66,
    kCapModelName = 67,
    kStrModelNameComma = 68,
    kCapIntegration = 69,
    kStrIntegrationLimits = 70,
    kStrRegressionUnsound = 73,  // the powers of x cannot hold the fit (caption: the model's name)
    kStrPolynomialName = 1502,   // "%dth degree Polynomial Fit"
    kStrModelNameBase = 1000,    // + model id: the model's display name
    kStrProgramTitle = 10000,    // "Velmora 1.1 Curve Fitting"
};

// Resource-module string id; empty when there is none.
std::string LoadString(int id);
// The program's own string table (string 1, the family names 304-309, the model descriptions
// 500-538, which are also their status texts).
std::string ProgramString(int id);

}  // namespace velmora
