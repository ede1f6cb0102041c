// The rules of the Information dialog, free of any window: what it shows for a graph's fit. And
// the text of a user model's expression as the dialogs draw it, broken into lines.
#pragma once

#include <string>
#include <vector>

namespace velmora {

struct GraphAttr;

// Help context of the dialog.
constexpr int kHelpInfoDialog = 11;

// The texts a graph's record gives the dialog.
struct InfoDialogContent {
    std::string modelName;      // control 43
    std::string program;        // control 42, "Velmora 1.1"
    std::string standardError;  // control 40, "%12.7f"
    std::string correlation;    // control 41, "%12.7f"
    // One row per coefficient, at most 20 ("%.8g"); an empty text where the row is not filled
    // (the interpolations other than 503, whose pieces have no simple expansion).
    std::vector<std::string> coefficients;
    std::string message;     // control 10: the fit message with the notes appended here
    bool userModel = false;  // the picture shows the expression instead of the formula
    std::string expression;  // the user model's expression

    // What a regression fit tells beyond S and r (empty for the interpolations and the data
    // plot). The dialog shows, beside coefficient row k, coefficientErrors[k] ("± %.8g", the
    // standard error) and coefficientIntervals[k] ("[%.8g, %.8g]", the 95 % confidence interval);
    // a parameter held fixed reads "held fixed" with no interval, one that ended on a limit adds
    // " (at a limit; conditional)" to its error; both vectors are empty when
    // the covariance is not determined, and covarianceNote says why (empty
    // when determined). Below S and r it shows the goodness of fit, in this order: R², adjusted
    // R², AIC, AICc, BIC, each "%.8g" or "not determined: " and the reason; a fit weighted by σ
    // adds the chi-square and the reduced chi-square.
    std::vector<std::string> coefficientErrors, coefficientIntervals;
    std::string covarianceNote;
    struct Figure {
        std::string label, value;
    };
    std::vector<Figure> goodness;
};

// The notes and the placeholder the dialog shows.
extern const char* const kNoFitComments;
extern const char* const kInterpolationErrorNote;
extern const char* const kNoCoefficientExpansionNote;

// What the dialog shows for g's fit. The record's own message is never changed: the notes are
// appended to a copy, so opening the dialog again shows the same text.
InfoDialogContent InfoDialogFor(const GraphAttr& g);

// "y=" and the expression, broken for lines of charsPerLine characters: a line ends after the
// last operator character (+ - / * = ! < >) within reach, else after charsPerLine + 1 characters;
// each break is a space, where the shell's word wrapping breaks the line. An expression shorter
// than charsPerLine is not broken.
std::string UserFunctionText(const std::string& expression, int charsPerLine);

}  // namespace velmora
