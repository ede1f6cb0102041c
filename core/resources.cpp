// The string table of the resource module and the program's own string table.
//
// Limits the readers rely on: message-box captions at most 29 characters, message texts at
// most 255, error formats at most 199, model names (1000-1038) at most 29, display names
// (1500-1538) at most 29, status texts at most 54.
//
// Four ids serve two readers each. 15 is both the text of the box shown when the initial
// guesses cannot be computed and the error format of class 0 (a failed Simpson step); 29 and
// 30 are both the caption and question of the box that deletes a stored user model and the
// error formats of classes 14 and 15. The boxes show their strings as they stand, so these
// strings hold the boxes' texts and no placeholders. The error dialog never shows those classes:
// a failed integration is caught by the analysis dialogs and shown as "ERR", a stopped fit is
// silent and a cancelled batch is re-thrown to the batch loop.
#include "core/resources.h"

#include <map>

namespace velmora {

namespace {

const std::map<int, const char*>& ResourceTable() {
    static const std::map<int, const char*> table = {
        // Automatic search (Fitscout): 9 is the caption of both of its messages.
        {1,
         "The polynomial degree must be at least 3, no larger than the maximum polynomial "
         "degree of the Preferences and less than the number of points minus 1."},
        {8,
         "No model could be fitted to the data. Check at least one family of models that "
         "applies to the data set."},
        {9, "Fitscout"},

        // Preferences: 3 is the caption, the others name the field that is out of range.
        {2, "The maximum polynomial degree must be between 3 and 19."},
        {3, "Preferences"},
        {4, "The maximum number of iterations must be at least 1."},
        {5, "The nonlinear tolerance must be 0 or larger."},
        {6,
         "The default polynomial degree must be at least 3 and no larger than the maximum "
         "polynomial degree."},
        {7, "The number of diverging iterations must be at least 1."},

        // User model verification.
        {10, "User Model"},
        {11,
         "The model expression is not valid. Check its parentheses and function names, and "
         "use only x, pi and the coefficients a, b, c, ... as variables."},

        // Too many points for sorting or a spline.
        {12, "Too Many Points"},
        {13,
         "The data set has too many points for this operation. Sorting and the splines "
         "need fewer than 16375 points."},

        // Initial guesses that cannot be computed (15 doubles as the format of error class 0).
        {14, "Initial Guesses"},
        {15,
         "Velmora could not compute initial guesses for this model from the data. Please "
         "enter the starting values by hand."},

        // Error formats of classes 1 to 13 (id = class + 15): the model's name, then the detail.
        {16, "A division by zero occurred while computing the %s model.%s"},
        {17,
         "Overflow in the %s model: a result exceeded the range of floating-point numbers "
         "(%s)."},
        {18, "Underflow in the %s model: a result was too small to be represented (%s)."},
        {19, "A floating-point error occurred while computing the %s model (%s)."},
        {20,
         "Domain error in the %s model: the function %s was given an argument outside its "
         "domain."},
        {21,
         "Singularity in the %s model: the function %s was evaluated at a pole, such as the "
         "logarithm of zero."},
        {22, "An invalid floating-point operation occurred while computing the %s model.%s"},
        {23,
         "The fit of the %s model diverged.%s Try other initial guesses or more diverging "
         "iterations in Preferences."},
        {24, "The initial guesses of the %s model were not accepted.%s"},
        {25, "The %s model failed while a group of fits was running.%s"},
        {26,
         "Velmora ran out of memory while computing the %s model (%s bytes of data in use). "
         "All fits were cleared and their graph windows closed to free memory."},
        {27,
         "The %s cannot be computed: the data set has more points than the maximum "
         "polynomial degree plus 1 (Preferences).%s"},
        {28,
         "The expression of the %s model is not valid.%s Check its parentheses, function "
         "names and variable names."},

        // Deleting a stored user model (29 and 30 double as the formats of classes 14 and 15).
        {29, "Delete User Model"},
        {30, "Delete the selected model from the library of user models?"},

        // Read-only document.
        {31, "Read-Only File"},
        {32,
         "This file was opened read-only and cannot be saved under its name. Use Save As to "
         "save it under another name."},

        // Export without a model.
        {33, "Export"},
        {34, "No curve fit was chosen for the export. Choose a fitted model from the list."},

        // Printing.
        {35, "Print"},
        {36, "No printer is available. Check the printer setup."},
        {37, "Print"},
        {38, "The printer could not start a new page."},
        {39, "Print"},
        {40, "The print job could not be started."},

        // Data files: 41 is the caption of every data file message.
        {41, "Data File"},
        {42, "The data file could not be opened for writing. The file was not saved."},
        {43, "The data file could not be opened for reading."},
        {44,
         "The data file holds a data line with fewer than two numbers. Every data line needs "
         "an x and a y value."},

        // Prune outliers.
        {45, "Prune Outliers"},
        {46, "These bounds would remove every point, or a low bound is above its high bound."},

        // Calculate Groups.
        {47, "Calculate Groups"},
        {48, "No model of the chosen groups could be fitted to the data."},

        // Polynomial degree dialog.
        {49, "Polynomial Fit"},
        {50, "A polynomial fit needs at least 5 data points."},

        // File dialogs.
        {52, "This is not a valid file name."},

        // Table generation.
        {53, "Generate Table"},
        {54, "The step must not be zero."},
        {55, "The step must lead from the start value towards the end value."},

        // Printer dialog failures: 57 is a format taking the dialog's error code.
        {56, "Printer Error"},
        {57, "The print dialog failed with error %ld."},

        // Plot failure texts: graph window, printed page, clipboard picture.
        {58,
         "This graph cannot be drawn. A logarithmic axis needs a strictly positive range, "
         "or the model could not be evaluated over the axis range."},
        {59,
         "This graph cannot be printed. A logarithmic axis needs a strictly positive range, "
         "or the model could not be evaluated over the axis range."},
        {60,
         "This graph cannot be copied. A logarithmic axis needs a strictly positive range, "
         "or the model could not be evaluated over the axis range."},

        // Quadratic spline.
        {61, "The quadratic spline accepts at most 100 data points."},
        {62, "Quadratic Spline"},

        // Polynomial degree out of range.
        {63, "Polynomial Degree"},
        {64,
         "The degree must be at least 3, no larger than the maximum polynomial degree of the "
         "Preferences and less than the number of points minus 1."},

        // Tension spline.
        {65, "Tension Spline"},
        {66, "The tension must be a positive number."},

        // User model name.
        {67, "Model Name"},
        {68, "A model name must not contain a comma."},

        // Analysis dialog: integration limits.
        {69, "Integration"},
        {70, "The lower limit must not be larger than the upper limit."},

        // Interpolations refused: splines on data that are not sorted, and curves whose stored
        // form misses the data (the caption is the model's name, 1003-1020).
        {71,
         "The splines need at least 2 data points in ascending order of x, with no x value "
         "repeated. Sort the data (Data menu) and merge or remove the points that share an x "
         "value."},
        {72,
         "The curve cannot be stored accurately enough: in its power form it would miss the "
         "data points by more than 1 percent of the largest y value. Translate the x values towards 0 "
         "(Scale/Translate on the Data menu) or use fewer points."},
        // A regression whose coefficients cannot hold the least-squares fit in powers of x.
        {73,
         "The fit cannot be computed accurately enough: its coefficients in powers of x would "
         "miss the least-squares curve, because the powers of x span too wide a range. Choose a "
         "lower degree, or translate the x values towards 0 (Scale/Translate on the Data menu)."},

        // Model names (id + 500): the error dialog, the export list, the fit progress.
        {1000, "Linear"},
        {1001, "Quadratic"},
        {1002, "Polynomial"},
        {1003, "Polynomial Interpolation"},
        {1004, "Exponential"},
        {1005, "Power"},
        {1006, "Saturation-Growth Rate"},
        {1007, "Exponential Association (2)"},
        {1008, "Reciprocal Log"},
        {1009, "Heat Capacity"},
        {1010, "Cubic Spline"},
        {1011, "Tension Spline"},
        {1012, "Logarithm"},
        {1013, "Linear Spline"},
        {1014, "Hoerl"},
        {1015, "Gaussian"},
        {1016, "Vapor Pressure"},
        {1017, "Gompertz"},
        {1018, "Hyperbolic"},
        {1019, "Root"},
        {1020, "Quadratic Spline"},
        {1021, "Data Plot"},
        {1022, "Modified Exponential"},
        {1023, "Reciprocal"},
        {1024, "Modified Power"},
        {1025, "Geometric"},
        {1026, "Modified Geometric"},
        {1027, "Modified Hoerl"},
        {1028, "Logistic"},
        {1029, "Sinusoidal"},
        {1030, "Richards"},
        {1031, "MMF"},
        {1032, "Weibull"},
        {1033, "User-Defined"},
        {1034, "Reciprocal Quadratic"},
        {1035, "Bleasdale"},
        {1036, "Harris"},
        {1037, "Rational Function"},
        {1038, "Exponential Association (3)"},

        // Display names (id + 1000), the graph window titles: unique, since windows are found
        // again by title. 1502 takes the polynomial degree (4 and up; 3 is "3rd").
        {1500, "Linear Fit"},
        {1501, "Quadratic Fit"},
        {1502, "%dth degree Polynomial Fit"},
        {1503, "Polynomial Interpolation"},
        {1504, "Exponential Fit"},
        {1505, "Power Fit"},
        {1506, "Saturation-Growth Rate Fit"},
        {1507, "Exponential Association (2)"},
        {1508, "Reciprocal Log Fit"},
        {1509, "Heat Capacity Fit"},
        {1510, "Cubic Spline"},
        {1511, "Tension Spline"},
        {1512, "Logarithm Fit"},
        {1513, "Linear Spline"},
        {1514, "Hoerl Model"},
        {1515, "Gaussian Model"},
        {1516, "Vapor Pressure Model"},
        {1517, "Gompertz Relation"},
        {1518, "Hyperbolic Fit"},
        {1519, "Root Fit"},
        {1520, "Quadratic Spline"},
        {1521, "Data Plot"},
        {1522, "Modified Exponential Fit"},
        {1523, "Reciprocal Fit"},
        {1524, "Modified Power Fit"},
        {1525, "Geometric Fit"},
        {1526, "Modified Geometric Fit"},
        {1527, "Modified Hoerl Model"},
        {1528, "Logistic Model"},
        {1529, "Sinusoidal Fit"},
        {1530, "Richards Model"},
        {1531, "MMF Model"},
        {1532, "Weibull Model"},
        {1533, "User Model"},
        {1534, "Reciprocal Quadratic Fit"},
        {1535, "Bleasdale Model"},
        {1536, "Harris Model"},
        {1537, "Rational Function"},
        {1538, "Exponential Association (3)"},

        // The title line of the About box and the data information dialog.
        {10000, "Velmora 1.1 Curve Fitting"},
    };
    return table;
}

const std::map<int, const char*>& ProgramTable() {
    static const std::map<int, const char*> table = {
        // The save prompt; the document title goes before it.
        {1, "has been changed. \n Save file before closing?"},

        // The family sub-menus of "Apply Fit" (300 + their position in that menu).
        {304, "Exponential Models"},
        {305, "Power Law Models"},
        {306, "Yield-Density Models"},
        {307, "Growth Models"},
        {308, "Sigmoidal (S-shaped) Models"},
        {309, "Miscellaneous Models"},

        // Status texts of the model commands, also the model descriptions of the export.
        {500, "Linear Regression,  y=a+bx"},
        {501, "Quadratic Regression,  y=a+bx+cx^2"},
        {502, "nth order Polynomial,  y=a+bx+cx^2+dx^3..."},
        {503, "Lagrangian Interpolation,  y=a+bx+cx^2+dx^3..."},
        {504, "Exponential Function, y=ae^(bx)"},
        {505, "Power Equation, y=ax^b"},
        {506, "Saturation Growth Rate Model, y=ax/(b+x)"},
        {507, "Exponential association, y=a(1-exp(-bx)"},
        {508, "Reciprocal Logarithm Fit, y=1/(a+b*ln(x))"},
        {509, "Heat Capacity Model, y=ax+bx+c/x^2"},
        {510, "Cubic Spline Interpolation"},
        {511, "Tension Spline Model"},
        {512, "Logarithm fit, y=a+b*ln(x)"},
        {513, "Linear Spline Interpolation"},
        {514, "Hoerl Model Curvefit, y=a*(b^x)*(x^c)"},
        {515, "Gaussian Fit, y=a*exp((-(b-x)^2)/(2*c^2))"},
        {516, "Vapor Pressure Model, y=exp(a+b/x+cln(x))"},
        {517, "Gompertz Relation, y=a*exp(-exp(b-cx))"},
        {518, "Hyperbolic Fit, y=a+b/x"},
        {519, "Root Fit, y=a^(1/x)"},
        {520, "Quadratic Spline Interpolation"},
        {521, "Plot the current data set"},
        {522, "Modified Exponential, y=a*e^(b/x)"},
        {523, "Reciprocal Model, y=1/(ax+b)"},
        {524, "Modified Power Curvefit, y=a*b^x"},
        {525, "Geometric Fit, y=ax^(bx)"},
        {526, "Modified Geometric fit, a*x^(b/x)"},
        {527, "Modified Hoerl Model, y=a*b^(1/x)*x^c"},
        {528, "Logistic Model, y=a/(1+b*exp(-cx))"},
        {529, "Sinusoidal Fit, y=a+b*cos(x+c)"},
        {530, "Richards Model, y=a/(1+exp(b-cx)^(1/d))"},
        {531, "MMF Model, y=(a*b+c*x^d)/(b+x^d)"},
        {532, "Weibull Model, y=a-b*exp(-c*x^d)"},
        {533, "Define a custom nonlinear model"},
        {534, "Reciprocal Quadratic Model, y=1/(a+bx+cx^2)"},
        {535, "Bleasdale Model, y=(a+bx)^(-1/c)"},
        {536, "Harris Model, y=1/(a+bx^c)"},
        {537, "Rational Function, y=(a+bx)/(1+cx+dx^2)"},
        {538, "Exponential Association (3), y=a(b-exp(-cx))"},
    };
    return table;
}

std::string Find(const std::map<int, const char*>& table, int id) {
    auto it = table.find(id);
    return it == table.end() ? std::string() : std::string(it->second);
}

}  // namespace

std::string LoadString(int id) {
    return Find(ResourceTable(), id);
}

std::string ProgramString(int id) {
    return Find(ProgramTable(), id);
}

}  // namespace velmora
