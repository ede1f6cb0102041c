// What a regression fit tells beyond S, r and sdev: the covariance of the parameters at the
// solution, their standard errors, 95 % confidence intervals and correlations, the goodness of
// fit and the information criteria, the residuals, and the confidence and prediction bands of the
// fitted curve.
//
// Everything is computed in double from the stored coefficients and the data, whatever DATATYPE
// is. The covariance is s² (JᵀJ)⁻¹ with s² = SSE / (N − n), J the derivatives of the model by its
// parameters at every point: written out for the linear, quadratic and polynomial models, by
// Richardson extrapolation of central differences for the others. (JᵀJ)⁻¹ comes from the singular
// values of J (Householder QR of the column-scaled J, then Jacobi on R), never from the normal
// matrix. Where J has dependent columns, to the accuracy its derivatives have, or N <= n, the
// covariance and all that follows from it are "not determined": a state, with no numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

constexpr double kConfidenceLevel = 0.95;
// The standard normal quantile at 0.975: the intervals of a weighted fit, whose σ are known.
constexpr double kNormalQuantile975 = 1.959963984540054;

enum class CovarianceState : uint8_t {
    kDetermined,
    kNoDegreesOfFreedom,  // N <= n
    kRankDeficient,       // J's columns are dependent at the solution, to J's accuracy
    kNotFinite,           // a derivative or an element of the covariance is infinite or NaN
    kDerivativeFault,     // the model faults next to the solution: no derivative there
};

// "not determined" and why, for text output.
std::string CovarianceStateText(CovarianceState s);
// The state as one word for machine-read output: "determined", "noDegreesOfFreedom",
// "rankDeficient", "notFinite", "derivativeFault".
std::string CovarianceStateName(CovarianceState s);

struct ResidualRow {
    double x = 0, y = 0, fitted = 0, residual = 0;  // residual = y − fitted
    // Leverage h of the point (the diagonal of J (JᵀJ)⁻¹ Jᵀ) and the standardised residual
    // residual / (s·sqrt(1 − h)); present only when the covariance is determined, and the
    // standardised residual only when s > 0 and h < 1.
    std::optional<double> leverage, standardised;
};

struct FitStats {
    int modelId = 0;
    int nPoints = 0;             // N
    int nParams = 0;             // n: the parameters the fit varied (a fixed one is no parameter here)
    int dof = 0;                 // N − n; 0 or negative when there are not more points than parameters
    std::vector<double> params;  // every parameter, the fixed ones included
    std::vector<uint8_t> fixed;  // beside each parameter: 1 where the fit held it fixed
    // The data set has a σ column (absolute standard deviations of y): every residual and row
    // of J is divided by its σ, SSE is the chi-square Σ ((y − f)/σ)², SST is weighted likewise
    // about the 1/σ²-weighted mean, the covariance is (J_wᵀJ_w)⁻¹ unscaled, s² = SSE/(N − n) is
    // the reduced chi-square, t the normal quantile, the standardised residual r/(σ·sqrt(1 − h)),
    // and the bands have no prediction part.
    bool weighted = false;
    double sse = 0;               // Σ (y − f)²
    double sst = 0;               // Σ (y − mean y)²
    std::optional<double> r2;     // 1 − SSE/SST; none when SST = 0
    std::optional<double> r2adj;  // 1 − (1 − R²)(N − 1)/(N − n); none also when N <= n
    // k = n + 1 (the variance counts): AIC = N ln(SSE/N) + 2k, AICc = AIC + 2k(k + 1)/(N − k − 1),
    // BIC = N ln(SSE/N) + k ln N. None when SSE = 0; AICc none also when N − k − 1 <= 0.
    std::optional<double> aic, aicc, bic;

    CovarianceState state = CovarianceState::kNoDegreesOfFreedom;
    // The following are filled only when state is kDetermined (empty or 0 otherwise). The
    // vectors and matrices cover every parameter (params.size(), row-major); the entries of a
    // fixed parameter are NaN, J holding the derivatives by the free ones only.
    double s2 = 0;                      // SSE / (N − n)
    double t = 0;                       // Student's t at 0.975 with N − n degrees of freedom
    std::vector<double> unscaled;       // (JᵀJ)⁻¹
    std::vector<double> covariance;     // s² (JᵀJ)⁻¹
    std::vector<double> stdError;       // sqrt of the covariance's diagonal
    std::vector<double> ciLow, ciHigh;  // params ∓ t·stdError
    // Correlation matrix; empty also when a standard error is 0 (a perfect fit).
    std::vector<double> correlation;

    std::vector<ResidualRow> residuals;  // every point, in row order; always filled

    // The linear, quadratic and polynomial fits are differentiated in t = (x − centre) /
    // halfRange, the basis of their centred solution: basisUnscaled is (J_tᵀJ_t)⁻¹ there (the
    // bands are formed from it), unscaled its image T (J_tᵀJ_t)⁻¹ Tᵀ in the powers of x.
    bool centredBasis = false;
    double centre = 0, halfRange = 1;
    std::vector<double> basisUnscaled;

    bool determined() const { return state == CovarianceState::kDetermined; }
};

// The statistics of model id's stored fit over the current data (models of kinds 1 and 2: the
// linear, quadratic and polynomial regressions, the nonlinear models, the user model). Throws
// std::invalid_argument for an interpolation, the data plot, an unknown id or a model that is not
// fitted, and the model's ErrorInfo when it cannot be evaluated at a data point. Leaves the
// floating-point status as it found it.
FitStats ComputeFitStats(int id);

// AICc alone, as the ranking by AICc needs it for every stored fit: from SSE (weighted by the σ
// column when there is one) and the free parameters, without the derivatives. aicc is absent
// where ComputeFitStats leaves it absent, and also when the model cannot be evaluated at a data
// point; exact says SSE is 0 (a perfect fit, whose AICc would be −∞). Throws as ComputeFitStats
// for a model that is no fitted regression.
struct FitCriterion {
    std::optional<double> aicc;
    bool exact = false;
    // For the ranked table, as ComputeFitStats gives them: the free parameters, R² and adjusted R².
    int nParams = 0;
    std::optional<double> r2, r2adj;
};
FitCriterion FitAICc(int id);

// The fitted curve at x and its 95 % confidence band (the curve's own uncertainty, delta method:
// f ± t·sqrt(gᵀ C g), g = ∂f/∂p at x) and prediction band (of a new observation:
// f ± t·sqrt(s² + gᵀ C g)). The bands are absent when the covariance is not determined.
struct BandPoint {
    double x = 0, fitted = 0;
    std::optional<double> confLow, confHigh, predLow, predHigh;
};

// The band at x of the fit that stats describes, which must still be stored. Throws the model's
// ErrorInfo when it cannot be evaluated at (or next to) x.
BandPoint FitBand(const FitStats& stats, double x);

}  // namespace velmora
