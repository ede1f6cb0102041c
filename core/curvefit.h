// The one data set: the (x, y) columns, their statistics and every model's coefficients.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/linlib.h"
#include "errors/types.h"
#include "numeric/marqlevdata.h"

namespace velmora {

class UserModel;

// Coefficient slots in their fixed order. Spline models own several consecutive slots.
// clang-format off
enum CoefSlot : int {
    kSlot500 = 0, kSlot501, kSlot502, kSlot503, kSlot504, kSlot505, kSlot506, kSlot507, kSlot508,
    kSlot509,
    kSlot510,                 // cubic spline: four arrays (510 .. 510 + 3)
    kSlot511 = kSlot510 + 4,  // tension spline: one array
    kSlot512,
    kSlot513,                 // linear spline: two arrays
    kSlot514 = kSlot513 + 2, kSlot515, kSlot516, kSlot517, kSlot518, kSlot519,
    kSlot520,                 // quadratic spline: three arrays
    kSlot522 = kSlot520 + 3, kSlot523, kSlot524, kSlot525, kSlot526, kSlot527, kSlot528, kSlot529,
    kSlot530, kSlot531, kSlot532,
    kSlot534, kSlot535, kSlot536, kSlot537, kSlot538,
    kSlotCount
};
// clang-format on

constexpr int kMaxPoints = 32667;      // 16-bit point indices
constexpr int kMaxSortPoints = 16375;  // sorting and the splines refuse this many points
constexpr int kMaxHandAdded = 100;     // rows that may be added by hand after an allocation
constexpr int kPolyCoefRoom = 20;      // the polynomial array holds 20 coefficients
constexpr int kStatsCount = 3;         // S, r, sdev

// The x limits of the fits: a point outside them is left out of every fit. Either end may be
// open.
struct FitRange {
    std::optional<DATATYPE> lo, hi;
    bool Set() const { return lo.has_value() || hi.has_value(); }
    bool Holds(DATATYPE x) const { return (!lo || x >= *lo) && (!hi || x <= *hi); }
    bool operator==(const FitRange&) const = default;
};

// Every point of the document with what leaves a point out of the fits, also while a fit works
// on the included points alone (the graph and the grid show the document).
struct PointsView {
    const DATATYPE* x = nullptr;
    const DATATYPE* y = nullptr;
    int n = 0;
    const uint8_t* excluded = nullptr;  // null while no point is excluded
    FitRange range;
    bool Excluded(int i) const { return excluded && excluded[i]; }
    bool Included(int i) const { return !Excluded(i) && range.Holds(x[i]); }
};

class CurveFit {
  public:
    CurveFit();
    ~CurveFit();
    CurveFit(const CurveFit&) = delete;
    CurveFit& operator=(const CurveFit&) = delete;

    std::string title = "UNTITLED.DAT";  // file title of the document
    uint8_t nColumns = 2;                // value columns allocated (x and y)
    uint8_t nFileColumns = 2;            // columns reported by the last file scan
    int32_t skippedLines = 0;            // non-blank lines the last file scan found no data in
    // The reader's warnings on the open file: lines read in a way a user would not expect (the
    // first few by line, then how many more).
    std::vector<std::string> readWarnings;
    int32_t nPoints = 0;     // rows 0 .. nPoints-1 in use
    int16_t nAdded = 0;      // net rows added by hand since the allocation
    int32_t memoryUsed = 0;  // informational byte tally
    int32_t capacity = 0;    // allocated length of each column
    std::vector<std::vector<DATATYPE>> columns;
    // σ of each row's y, for weighted fits: empty unless the data were read with a σ column
    // (then as long as the columns). A new allocation drops it.
    std::vector<DATATYPE> sigma;
    // Whether the fits take the σ (Data > Weighted by σ, on unless turned off): off, they see the
    // points without it, and the σ stays with the data.
    bool weighting = true;
    // The names of the x and y columns where the file named them (a CSV header row), the graphs'
    // axis titles unless the settings give others; empty otherwise. A new document drops them.
    std::string xName, yName;
    // Beside each row: 1 where the point is excluded from the fits (it stays in the document, is
    // shown and saved); empty while no point is, else as long as the columns. A new allocation
    // drops it.
    std::vector<uint8_t> excluded;
    FitRange fitRange;  // the fits' x limits; a new document has none

    DATATYPE minX = 0, maxX = 0, minY = 0, maxY = 0;
    DATATYPE meanX = 0, meanY = 0;  // (1/n) sum v_i
    // sqrt(sum (v_i - mean)^2 / (n - 1)); none (not determined) where it lies beyond DATATYPE.
    std::optional<DATATYPE> sdevX = DATATYPE(0), sdevY = DATATYPE(0);

    std::unique_ptr<DATATYPE[]> coef[kSlotCount];  // empty until the model is fitted
    std::size_t coefBytes[kSlotCount] = {};        // what each allocation added to memoryUsed
    DATATYPE tension = 1;                          // tension factor of the tension spline
    // Beside the coefficients of 500, 501 and 502 (index slot): their centred solution, which
    // evaluates the model where it says so. Emptied with the coefficients.
    CentredPolynomial centred[kSlot502 + 1];

    DATATYPE* x() { return columns[0].data(); }
    DATATYPE* y() { return columns[1].data(); }
    const DATATYPE* x() const { return columns[0].data(); }
    const DATATYPE* y() const { return columns[1].data(); }
    // The σ of every row, or null when the fits are unweighted.
    const DATATYPE* sigmaValues() const { return sigma.empty() ? nullptr : sigma.data(); }
    bool weighted() const { return !sigma.empty(); }

    // Exclusion marks and the fit range. Included: not excluded and inside the range.
    bool Excluded(int i) const { return static_cast<std::size_t>(i) < excluded.size() && excluded[i] != 0; }
    bool Included(int i) const { return !Excluded(i) && fitRange.Holds(x()[i]); }
    // True when some point is left out of the fits (excluded or outside the range).
    bool LeavesOut() const;
    int IncludedCount() const;
    void SetExcluded(int i, bool on);
    // Every point of the document (while a fit works on the included points: the document's,
    // kept aside).
    PointsView AllPoints() const;
    // The document kept aside while FitPointsScope puts the included points in its place.
    struct Whole;
    std::unique_ptr<Whole> whole;
    // Why the σ of row i (1-based in the text) cannot weigh it, for the first such row of a
    // weighted data set (a row added by hand has none); empty when every σ is above 0 and finite.
    std::string SigmaRowProblem() const;

    int AllocateMem(long count);
    int DeAllocateMem();
    int AddNewDataPoint();
    int RemoveDataPoint();

    // Allocates slot's array of n values when it is empty (adding its size to memoryUsed) and
    // returns it; an existing array is reused as it is.
    DATATYPE* AllocCoef(int slot, std::size_t n);
    void FreeCoef(int slot);

    // Fit statistics of model id into its statistics block.
    int CalcStat(int id);

    // Fit routines: 0 after a stored fit, non-zero on failure.
    static int LinearFit(CurveFit& cf, long arg);
    static int QuadraticFit(CurveFit& cf, long arg);
    static int PolynomialFit(CurveFit& cf, long degree);
    static int NonlinearPrepareFit(CurveFit& cf, long id);
    static int LagrangeInterpolate(CurveFit& cf, long arg);
    static int SplineFit(CurveFit& cf, long arg);
    static int TSplineFit(CurveFit& cf, long arg);
    static int LSplineFit(CurveFit& cf, long arg);
    static int QSplineFit(CurveFit& cf, long arg);
    static int DataOnlyFit(CurveFit& cf, long arg);
    static int UserFit(CurveFit& cf, long arg);

    // Evaluators: eval(x) reads the stored coefficients, evalWith(p, x) uses p (the direct and
    // interpolation evaluators ignore p).
#define VELMORA_EVALUATOR(name)       \
    static DATATYPE name(DATATYPE x); \
    static DATATYPE name(const DATATYPE* p, DATATYPE x);
    VELMORA_EVALUATOR(LinearEval)
    VELMORA_EVALUATOR(QuadraticEval)
    VELMORA_EVALUATOR(PolynomialEval)
    VELMORA_EVALUATOR(PolynomialEvalI)
    VELMORA_EVALUATOR(Spline3Eval)
    VELMORA_EVALUATOR(TSplineEval)
    VELMORA_EVALUATOR(LSplineEval)
    VELMORA_EVALUATOR(QSplineEval)
    VELMORA_EVALUATOR(UserEval)
    VELMORA_EVALUATOR(ExponentialEval)
    VELMORA_EVALUATOR(PowerEval)
    VELMORA_EVALUATOR(SatgrowEval)
    VELMORA_EVALUATOR(ExpAssocEval)
    VELMORA_EVALUATOR(RecipLogEval)
    VELMORA_EVALUATOR(HeatCapEval)
    VELMORA_EVALUATOR(LogEval)
    VELMORA_EVALUATOR(HoerlEval)
    VELMORA_EVALUATOR(GaussEval)
    VELMORA_EVALUATOR(VapPresEval)
    VELMORA_EVALUATOR(GompEval)
    VELMORA_EVALUATOR(HyperEval)
    VELMORA_EVALUATOR(RootEval)
    VELMORA_EVALUATOR(ModExpEval)
    VELMORA_EVALUATOR(RecipLineEval)
    VELMORA_EVALUATOR(ModPowerEval)
    VELMORA_EVALUATOR(GeomEval)
    VELMORA_EVALUATOR(ModGeomEval)
    VELMORA_EVALUATOR(ModHoerlEval)
    VELMORA_EVALUATOR(LogisticEval)
    VELMORA_EVALUATOR(SineEval)
    VELMORA_EVALUATOR(RichardsEval)
    VELMORA_EVALUATOR(MMFEval)
    VELMORA_EVALUATOR(WeibullEval)
    VELMORA_EVALUATOR(RecipQuadEval)
    VELMORA_EVALUATOR(BleasEval)
    VELMORA_EVALUATOR(HarrisEval)
    VELMORA_EVALUATOR(RationalEval)
    VELMORA_EVALUATOR(ExpAssoc3Eval)
#undef VELMORA_EVALUATOR
    // Any user model m at x with the parameters p.
    static DATATYPE UserEvalU(UserModel& m, const DATATYPE* p, DATATYPE x);

    // Initial-guess routines of the nonlinear models.
    static void ExponentialInit(DATATYPE* p);
    static void PowerInit(DATATYPE* p);
    static void SatgrowInit(DATATYPE* p);
    static void ExpAssocInit(DATATYPE* p);
    static void RecipLogInit(DATATYPE* p);
    static void HeatCapInit(DATATYPE* p);
    static void LogInit(DATATYPE* p);
    static void HoerlInit(DATATYPE* p);
    static void GaussInit(DATATYPE* p);
    static void VapPresInit(DATATYPE* p);
    static void GompInit(DATATYPE* p);
    static void HyperInit(DATATYPE* p);
    static void RootInit(DATATYPE* p);
    static void ModExpInit(DATATYPE* p);
    static void RecipLineInit(DATATYPE* p);
    static void ModPowerInit(DATATYPE* p);
    static void GeomInit(DATATYPE* p);
    static void ModGeomInit(DATATYPE* p);
    static void ModHoerlInit(DATATYPE* p);
    static void LogisticInit(DATATYPE* p);
    static void SineInit(DATATYPE* p);
    static void RichardsInit(DATATYPE* p);
    static void MMFInit(DATATYPE* p);
    static void WeibullInit(DATATYPE* p);
    static void UserInit(DATATYPE* p);
    static void RecipQuadInit(DATATYPE* p);
    static void BleasInit(DATATYPE* p);
    static void HarrisInit(DATATYPE* p);
    static void RationalInit(DATATYPE* p);
    static void ExpAssoc3Init(DATATYPE* p);
};

// What FitPointsScope keeps aside: the document's columns, its marks and its statistics.
struct CurveFit::Whole {
    std::vector<std::vector<DATATYPE>> columns;
    std::vector<DATATYPE> sigma;
    std::vector<uint8_t> excluded;
    FitRange fitRange;
    int32_t nPoints = 0, capacity = 0;
    int16_t nAdded = 0;
    DATATYPE minX = 0, maxX = 0, minY = 0, maxY = 0, meanX = 0, meanY = 0;
    std::optional<DATATYPE> sdevX, sdevY;
};

// The process-wide data set and the fitting core's flags beside it.
extern CurveFit curveFit;
extern uint8_t fitDone[kModelCount];  // index id - 500; for 502 the fitted degree
// Index id - 500: bit j set where parameter j was held fixed in the stored fit (nonlinear and
// user models); 0 for every other fit.
extern uint32_t fitFixed[kModelCount];
// Index id - 500: the limits of each parameter in the stored fit (nonlinear and user models),
// {lower, upper} with −∞ and +∞ for an open end; empty where the fit had none.
using ParamLimits = std::vector<std::pair<DATATYPE, DATATYPE>>;
extern ParamLimits fitBounds[kModelCount];
// Whether parameter j of model id's stored fit, at value, lies on one of its limits.
bool FitAtBound(int id, int j, DATATYPE value);
// Index id - 500: the condition that ended the stored nonlinear fit (MARQLEV's); kNone for every
// other fit.
extern MarqlevStop fitStops[kModelCount];
// Index id - 500: the iterations the stored fit took (1 for a direct fit or an interpolation, 0
// for none); fitIterations is the latest fit's only.
extern int fitIterationCounts[kModelCount];
extern int16_t lastModel;  // last model fitted successfully, 0 when none
extern uint8_t docModified;
extern uint8_t dataChanged;
extern uint8_t batchMode;

// One point as DataSort sorts it.
struct DataPair {
    DATATYPE x, y;
};

int DataSort();
int CheckNumberOfPoints();
int datacompare(const void* a, const void* b);
int ResetFlags();

// Resets the data set and its flags to their start-up values (test fixtures, re-initialisation).
void ResetCurveFitGlobals();

}  // namespace velmora
