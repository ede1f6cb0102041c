#include "core/fitstats.h"

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitpoints.h"
#include "errors/error.h"
#include "errors/scopeguard.h"
#include "files/settings.h"
#include "nonlin/modelderivs.h"
#include "numeric/scaledsum.h"
#include "numeric/studentt.h"

namespace velmora {

namespace {

// A model in the form the statistics need: its value and its gradient by the parameters at x.
class Model {
  public:
    explicit Model(const CFParam& p) : evalWith_(p.evalWith), direct_(p.kind == kKindDirect) {
        if (p.coef) coef_.assign(p.coef, p.coef + p.nParams);
        params_.assign(coef_.begin(), coef_.end());
        // Exact derivatives where the model has them and the settings take them.
        if (!direct_ && userData.ExactDerivatives) gradient_ = ModelGradient(evalWith_);
        exact_.resize(coef_.size());
        if (direct_ && p.slot >= 0 && p.slot <= kSlot502 && curveFit.centred[p.slot].Holds(p.nParams))
            basis_ = &curveFit.centred[p.slot];
    }

    const std::vector<double>& params() const { return params_; }
    int size() const { return static_cast<int>(params_.size()); }
    // The centred solution of a linear model, whose basis the gradient is taken in; or null.
    const CentredPolynomial* basis() const { return basis_; }

    // The linear models in double: the centred solution where it evaluates the model, else
    // Horner over the stored coefficients; the others through their evaluator, as the program
    // draws them.
    double Value(double x) const {
        if (direct_) {
            if (basis_ && basis_->evaluates) return basis_->Value(x);
            double v = 0;
            for (int j = size() - 1; j >= 0; --j) v = v * x + params_[static_cast<std::size_t>(j)];
            return v;
        }
        return static_cast<double>(evalWith_(coef_.data(), static_cast<DATATYPE>(x)));
    }

    // ∂f/∂p_j at x for the parameters j of cols, in their order, into grad, with an estimate of
    // each one's absolute error into err (0 for the linear models, whose derivatives are x^j, or
    // t^j in the centred basis). cols ascend.
    void Gradient(double x, const std::vector<int>& cols, double* grad, double* err) {
        if (gradient_ && ExactGradient(x, cols, grad, err)) return;
        if (basis_) x = basis_->T(x);
        double xj = 1;  // x^j by repeated products
        int j = 0;
        for (std::size_t k = 0; k < cols.size(); ++k) {
            if (direct_) {
                for (; j < cols[k]; ++j) xj *= x;
                grad[k] = xj;
                err[k] = 0;
            } else {
                Derivative(cols[k], static_cast<DATATYPE>(x), grad[k], err[k]);
            }
        }
    }

  private:
    static constexpr int kRows = 10;             // extrapolation table
    static constexpr double kShrink = 1.4;       // step ratio of successive rows
    static constexpr double kSafe = 2;           // an error growing past this ends the table
    static constexpr double kFirstStep = 0.1;    // first step, relative to |p_j| (to 1 when p_j = 0)
    static constexpr int kAttempts = 3;          // starts of the table, each 32 times closer
    static constexpr double kGoodEnough = 1e-9;  // relative error estimate that ends the search

    // (f(p_j + h) − f(p_j − h)) / (the steps actually taken), the shifted p_j rounded to
    // DATATYPE; p_j restored.
    double Central(int j, DATATYPE x, double h) {
        DATATYPE* p = coef_.data();
        const DATATYPE pj = p[j];
        const DATATYPE up = static_cast<DATATYPE>(double(pj) + h);
        const DATATYPE down = static_cast<DATATYPE>(double(pj) - h);
        p[j] = up;
        const double fu = static_cast<double>(evalWith_(p, x));
        p[j] = down;
        const double fd = static_cast<double>(evalWith_(p, x));
        p[j] = pj;
        return (fu - fd) / (double(up) - double(down));
    }

    // Ridders' scheme: central differences of shrinking step extrapolated to step 0 along a
    // Neville table; the entry whose neighbours differ least is the derivative, that difference
    // its error estimate.
    void Extrapolate(int j, DATATYPE x, double h, double& value, double& error) {
        double a[kRows][kRows];
        a[0][0] = Central(j, x, h);
        value = a[0][0];
        error = std::numeric_limits<double>::infinity();
        for (int i = 1; i < kRows; ++i) {
            h /= kShrink;
            a[0][i] = Central(j, x, h);
            double factor = kShrink * kShrink;
            for (int k = 1; k <= i; ++k) {
                a[k][i] = (a[k - 1][i] * factor - a[k - 1][i - 1]) / (factor - 1);
                factor *= kShrink * kShrink;
                const double e =
                    std::max(std::fabs(a[k][i] - a[k - 1][i]), std::fabs(a[k][i] - a[k - 1][i - 1]));
                if (e <= error) {
                    error = e;
                    value = a[k][i];
                }
            }
            if (std::fabs(a[i][i] - a[i - 1][i - 1]) >= kSafe * error) break;
        }
    }

    // The first step is a tenth of the parameter. A model that bends on a shorter scale (a phase
    // far from 0) leaves a large error estimate: the table starts again 32 times closer, and the
    // entry with the smallest error is kept. A step that crosses the model's domain (a logarithm,
    // a pole) faults: that start is skipped; when every start faults, the fault is passed on.
    void Derivative(int j, DATATYPE x, double& value, double& error) {
        const double pj = coef_[static_cast<std::size_t>(j)];
        double h = kFirstStep * (pj != 0 ? std::fabs(pj) : 1);
        bool found = false;
        for (int attempt = 1;; ++attempt, h /= 32) {
            try {
                double v, e;
                Extrapolate(j, x, h, v, e);
                if (!found || e < error) {
                    value = v;
                    error = e;
                    found = true;
                }
                if (error <= kGoodEnough * std::fabs(value)) return;
            } catch (const ErrorInfo&) {
                coef_[static_cast<std::size_t>(j)] = static_cast<DATATYPE>(pj);
                if (attempt == kAttempts && !found) throw;
            }
            if (attempt == kAttempts) return;
        }
    }

    // The exact derivatives at x, each rounded once to DATATYPE; false where they fault, and
    // the extrapolation then serves. The error of each is a few units of it, plus what the
    // value's rounding hides: a parameter whose whole size moves f by less than a unit of f
    // (ε·|f|/|p_j|) is not seen by the data, as the differences do not see it.
    bool ExactGradient(double x, const std::vector<int>& cols, double* grad, double* err) {
        double f = 0;
        try {
            f = static_cast<double>(gradient_(coef_.data(), static_cast<DATATYPE>(x), exact_.data()));
        } catch (const ErrorInfo&) {
            return false;
        }
        const double eps = double(Limits::epsilon());
        for (std::size_t k = 0; k < cols.size(); ++k) {
            const double pj = coef_[static_cast<std::size_t>(cols[k])];
            grad[k] = exact_[static_cast<std::size_t>(cols[k])];
            err[k] =
                kExactUnits * eps * std::fabs(grad[k]) + (pj != 0 ? eps * std::fabs(f) / std::fabs(pj) : 0);
        }
        return true;
    }

    static constexpr double kExactUnits = 4;  // the error of an exact derivative, in units of DATATYPE

    EvalWithFn evalWith_;
    bool direct_;
    ModelGradientFn gradient_ = nullptr;
    const CentredPolynomial* basis_ = nullptr;
    std::vector<DATATYPE> exact_;  // the derivatives of every parameter at one point
    std::vector<DATATYPE> coef_;   // the stored coefficients, shifted in place for a derivative
    std::vector<double> params_;
};

CFParam FittedRegression(int id) {
    const CFParam p = ModelParam(id);
    if (p.kind != kKindDirect && p.kind != kKindNonlinear)
        throw std::invalid_argument("fit statistics: model " + std::to_string(id) +
                                    " is no regression model");
    if (!p.coef || !fitDone[id - kFirstModel])
        throw std::invalid_argument("fit statistics: model " + std::to_string(id) + " is not fitted");
    return p;
}

// AIC, AICc and BIC from SSE, N and the n parameters the fit varied (k = n + 1). SSE comes as
// a scaled sum, so that ln(SSE/N) is found also where SSE itself lies beyond double.
void Criteria(const ScaledSquares& sse,
              int N,
              int n,
              std::optional<double>& aic,
              std::optional<double>& aicc,
              std::optional<double>& bic) {
    const int k = n + 1;
    if (sse.sum > 0 && std::isfinite(sse.sum) && N > 0) {
        const double lik = N * (2 * std::log(sse.scale) + std::log(sse.sum / N));
        aic = lik + 2.0 * k;
        bic = lik + k * std::log(double(N));
        if (N - k - 1 > 0) aicc = *aic + 2.0 * k * (k + 1) / (N - k - 1);
    }
}

// The free parameters of model id's stored fit (the fixed mask of a nonlinear fit), in order.
std::vector<int> FreeOf(const CFParam& entry, int id, int all) {
    const uint32_t mask = entry.kind == kKindNonlinear ? fitFixed[id - kFirstModel] : 0;
    std::vector<int> free;
    for (int j = 0; j < all; ++j)
        if (!(j < 32 && (mask >> j & 1u))) free.push_back(j);
    return free;
}

bool AllFinite(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

// R of the Householder QR of the N × n column-major a (N >= n), as n × n column-major.
std::vector<double> HouseholderR(std::vector<double> a, int N, int n) {
    auto at = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(j) * N + i]; };
    std::vector<double> v(static_cast<std::size_t>(N));
    for (int k = 0; k < n; ++k) {
        double norm = 0;
        for (int i = k; i < N; ++i) norm = std::hypot(norm, at(i, k));
        if (norm == 0) continue;
        const double alpha = at(k, k) > 0 ? -norm : norm;
        double vv = 0;
        for (int i = k; i < N; ++i) {
            v[static_cast<std::size_t>(i)] = at(i, k) - (i == k ? alpha : 0);
            vv += v[static_cast<std::size_t>(i)] * v[static_cast<std::size_t>(i)];
        }
        at(k, k) = alpha;
        for (int i = k + 1; i < N; ++i) at(i, k) = 0;
        if (vv == 0) continue;
        for (int j = k + 1; j < n; ++j) {
            double dot = 0;
            for (int i = k; i < N; ++i) dot += v[static_cast<std::size_t>(i)] * at(i, j);
            const double f = 2 * dot / vv;
            for (int i = k; i < N; ++i) at(i, j) -= f * v[static_cast<std::size_t>(i)];
        }
    }
    std::vector<double> r(static_cast<std::size_t>(n) * n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) r[static_cast<std::size_t>(j) * n + i] = at(i, j);
    return r;
}

// One-sided Jacobi on the n × n column-major b: b V = U Σ. Returns Σ, V into v (column-major).
std::vector<double> JacobiSingularValues(std::vector<double> b, int n, std::vector<double>& v) {
    auto col = [&](std::vector<double>& m, int j) { return m.data() + static_cast<std::size_t>(j) * n; };
    v.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int j = 0; j < n; ++j) col(v, j)[j] = 1;
    for (int sweep = 0; sweep < 100; ++sweep) {
        bool rotated = false;
        for (int i = 0; i < n - 1; ++i)
            for (int j = i + 1; j < n; ++j) {
                double* bi = col(b, i);
                double* bj = col(b, j);
                double alpha = 0, beta = 0, gamma = 0;
                for (int k = 0; k < n; ++k) {
                    alpha += bi[k] * bi[k];
                    beta += bj[k] * bj[k];
                    gamma += bi[k] * bj[k];
                }
                if (gamma == 0 || std::fabs(gamma) <= 1e-15 * std::sqrt(alpha * beta)) continue;
                rotated = true;
                const double zeta = (beta - alpha) / (2 * gamma);
                const double t = std::copysign(1.0, zeta) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
                const double c = 1 / std::sqrt(1 + t * t), s = c * t;
                double* vi = col(v, i);
                double* vj = col(v, j);
                for (int k = 0; k < n; ++k) {
                    const double x = bi[k], y = bj[k];
                    bi[k] = c * x - s * y;
                    bj[k] = s * x + c * y;
                    const double p = vi[k], q = vj[k];
                    vi[k] = c * p - s * q;
                    vj[k] = s * p + c * q;
                }
            }
        if (!rotated) break;
    }
    std::vector<double> sigma(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        double norm = 0;
        for (int k = 0; k < n; ++k) norm = std::hypot(norm, col(b, j)[k]);
        sigma[static_cast<std::size_t>(j)] = norm;
    }
    return sigma;
}

// (JᵀJ)⁻¹ and every point's leverage from J (N × n column-major) and the error estimate of its
// elements; the state says whether they are determined.
CovarianceState Invert(const std::vector<double>& J,
                       const std::vector<double>& Jerr,
                       int N,
                       int n,
                       std::vector<double>& unscaled,
                       std::vector<double>& leverage) {
    if (!AllFinite(J) || !AllFinite(Jerr)) return CovarianceState::kNotFinite;
    // Scale every column to unit length: the rank test then compares like with like, and
    // (JᵀJ)⁻¹ = D⁻¹ (JsᵀJs)⁻¹ D⁻¹ for Js = J D⁻¹.
    std::vector<double> Js(J.size()), norms(static_cast<std::size_t>(n));
    // The Frobenius norm of Js's error estimate, which only the rank test reads: as scale·√ssq
    // (no square overflows), a few roundings per element where a running hypot takes one call.
    double scale = 0, ssq = 1;
    for (int j = 0; j < n; ++j) {
        double norm = 0;
        for (int i = 0; i < N; ++i) norm = std::hypot(norm, J[static_cast<std::size_t>(j) * N + i]);
        if (norm == 0) return CovarianceState::kRankDeficient;
        norms[static_cast<std::size_t>(j)] = norm;
        for (int i = 0; i < N; ++i) {
            const std::size_t k = static_cast<std::size_t>(j) * N + i;
            Js[k] = J[k] / norm;
            const double e = std::fabs(Jerr[k] / norm);
            if (!(e > 0)) continue;
            if (scale < e) {
                ssq = 1 + ssq * (scale / e) * (scale / e);
                scale = e;
            } else {
                ssq += (e / scale) * (e / scale);
            }
        }
    }
    std::vector<double> v;
    const std::vector<double> sigma = JacobiSingularValues(HouseholderR(Js, N, n), n, v);
    const double smax = n ? *std::max_element(sigma.begin(), sigma.end()) : 0;
    const double smin = n ? *std::min_element(sigma.begin(), sigma.end()) : 0;
    // Columns that differ by less than the rounding of the factorisation, or by less than ten
    // times the derivatives' own error, are taken as dependent.
    const double floor = std::max(N, n) * DBL_EPSILON * smax;
    const double tol = std::max(floor, 10 * (scale * std::sqrt(ssq)));
    // Both forms of the norm are within a few roundings per element of the true one; where smin
    // lies that near the threshold, the running hypot decides, as it always did.
    const double margin = (4.0 * N * n + 16) * DBL_EPSILON * tol;
    if (n && !(std::isfinite(tol) && std::fabs(smin - tol) > margin)) {
        double noise = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < N; ++i)
                noise = std::hypot(
                    noise, Jerr[static_cast<std::size_t>(j) * N + i] / norms[static_cast<std::size_t>(j)]);
        if (!(smin > std::max(floor, 10 * noise))) return CovarianceState::kRankDeficient;
    } else if (n && !(smin > tol)) {
        return CovarianceState::kRankDeficient;
    }
    unscaled.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            double s = 0;
            for (int k = 0; k < n; ++k) {
                const double sk = sigma[static_cast<std::size_t>(k)];
                s += v[static_cast<std::size_t>(k) * n + a] * v[static_cast<std::size_t>(k) * n + b] /
                     (sk * sk);
            }
            unscaled[static_cast<std::size_t>(a) * n + b] =
                s / (norms[static_cast<std::size_t>(a)] * norms[static_cast<std::size_t>(b)]);
        }
    if (!AllFinite(unscaled)) return CovarianceState::kNotFinite;
    // h_i = |Σ⁻¹ Vᵀ js_i|², js_i row i of Js.
    leverage.assign(static_cast<std::size_t>(N), 0.0);
    for (int i = 0; i < N; ++i) {
        double h = 0;
        for (int k = 0; k < n; ++k) {
            double w = 0;
            for (int j = 0; j < n; ++j)
                w += v[static_cast<std::size_t>(k) * n + j] * Js[static_cast<std::size_t>(j) * N + i];
            w /= sigma[static_cast<std::size_t>(k)];
            h += w * w;
        }
        leverage[static_cast<std::size_t>(i)] = h;
    }
    return CovarianceState::kDetermined;
}

// T U Tᵀ for the n × n U of coefficients in t = (x − centre) / halfRange: the same matrix for the
// coefficients in powers of x, T[i][j] = C(j, i) (−centre)^(j − i) / halfRange^j.
std::vector<double> ToPowersOfX(const std::vector<double>& U, int n, double centre, double halfRange) {
    std::vector<double> T(static_cast<std::size_t>(n) * n, 0.0);
    for (int j = 0; j < n; ++j) {
        double binom = 1;  // C(j, i)
        for (int i = 0; i <= j; ++i) {
            T[static_cast<std::size_t>(i) * n + j] =
                binom * std::pow(-centre, j - i) / std::pow(halfRange, j);
            binom = binom * (j - i) / (i + 1);
        }
    }
    std::vector<double> TU(T.size(), 0.0), out(T.size(), 0.0);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                TU[static_cast<std::size_t>(i) * n + k] +=
                    T[static_cast<std::size_t>(i) * n + j] * U[static_cast<std::size_t>(j) * n + k];
    for (int i = 0; i < n; ++i)
        for (int l = 0; l < n; ++l)
            for (int k = 0; k < n; ++k)
                out[static_cast<std::size_t>(i) * n + l] +=
                    TU[static_cast<std::size_t>(i) * n + k] * T[static_cast<std::size_t>(l) * n + k];
    // Symmetric as the covariance is, whatever the rounding of the two products.
    for (int i = 0; i < n; ++i)
        for (int l = i + 1; l < n; ++l) {
            const double m =
                (out[static_cast<std::size_t>(i) * n + l] + out[static_cast<std::size_t>(l) * n + i]) / 2;
            out[static_cast<std::size_t>(i) * n + l] = out[static_cast<std::size_t>(l) * n + i] = m;
        }
    return out;
}

}  // namespace

std::string CovarianceStateText(CovarianceState s) {
    switch (s) {
        case CovarianceState::kDetermined:
            return "determined";
        case CovarianceState::kNoDegreesOfFreedom:
            return "not determined: no more points than parameters";
        case CovarianceState::kRankDeficient:
            return "not determined: the parameters are not independent at the solution";
        case CovarianceState::kNotFinite:
            return "not determined: the covariance is not finite";
        case CovarianceState::kDerivativeFault:
            return "not determined: the model cannot be evaluated next to the solution";
    }
    return "not determined";
}

std::string CovarianceStateName(CovarianceState s) {
    switch (s) {
        case CovarianceState::kDetermined:
            return "determined";
        case CovarianceState::kNoDegreesOfFreedom:
            return "noDegreesOfFreedom";
        case CovarianceState::kRankDeficient:
            return "rankDeficient";
        case CovarianceState::kNotFinite:
            return "notFinite";
        case CovarianceState::kDerivativeFault:
            return "derivativeFault";
    }
    return "notDetermined";
}

FitStats ComputeFitStats(int id) {
    const CFParam entry = FittedRegression(id);
    // Over the points the fit took.
    const FitPointsScope included;
    // The double arithmetic here and the evaluations next to the solution must not leave a flag
    // that the program would take for a fault of its own: the caller's status comes back.
    std::fexcept_t status;
    std::fegetexceptflag(&status, FE_ALL_EXCEPT);
    ScopeExit restore([&status] { std::fesetexceptflag(&status, FE_ALL_EXCEPT); });
    Model model(entry);
    FitStats s;
    s.modelId = id;
    s.params = model.params();
    const int all = model.size();
    // The parameters the fit varied; the fixed ones are constants of the model here.
    const std::vector<int> free = FreeOf(entry, id, all);
    s.fixed.assign(static_cast<std::size_t>(all), 1);
    for (int j : free) s.fixed[static_cast<std::size_t>(j)] = 0;
    s.nPoints = curveFit.nPoints;
    s.nParams = static_cast<int>(free.size());
    s.dof = s.nPoints - s.nParams;
    const int N = s.nPoints, n = s.nParams;
    const DATATYPE* xs = curveFit.x();
    const DATATYPE* ys = curveFit.y();
    // Weighted: every residual and every row of J divided by its σ.
    const DATATYPE* sigma = curveFit.sigmaValues();
    s.weighted = sigma != nullptr;
    auto w = [sigma](int i) { return sigma ? 1 / double(sigma[i]) : 1.0; };

    double mean = 0, weights = 0;
    for (int i = 0; i < N; ++i) {
        mean += double(ys[i]) * w(i) * w(i);
        weights += w(i) * w(i);
    }
    if (N) mean /= weights;
    s.residuals.resize(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        ResidualRow& r = s.residuals[static_cast<std::size_t>(i)];
        r.x = xs[i];
        r.y = ys[i];
        r.fitted = model.Value(r.x);
        r.residual = r.y - r.fitted;
        s.sse += r.residual * w(i) * r.residual * w(i);
        s.sst += (r.y - mean) * w(i) * (r.y - mean) * w(i);
    }
    // Sums beyond double (values above about 1e154): R² and the criteria from the scaled sums.
    ScaledSquares sse{1, s.sse}, sst{1, s.sst};
    if (!std::isfinite(s.sse) || !std::isfinite(s.sst)) {
        sse = SumSquaresScaled(
            N, [&](int i) { return s.residuals[static_cast<std::size_t>(i)].residual * w(i); });
        sst = SumSquaresScaled(N, [&](int i) { return (double(ys[i]) - mean) * w(i); });
    }

    if (sst.sum > 0 && std::isfinite(sse.sum)) s.r2 = 1 - sse.Over(sst);
    if (s.r2 && s.dof > 0) s.r2adj = 1 - (1 - *s.r2) * (N - 1) / s.dof;
    Criteria(sse, N, n, s.aic, s.aicc, s.bic);

    if (s.dof <= 0) {
        s.state = CovarianceState::kNoDegreesOfFreedom;
        return s;
    }
    std::vector<double> J(static_cast<std::size_t>(N) * n), Jerr(J.size());
    std::vector<double> g(static_cast<std::size_t>(n)), e(static_cast<std::size_t>(n));
    try {
        for (int i = 0; i < N; ++i) {
            model.Gradient(double(xs[i]), free, g.data(), e.data());
            for (int j = 0; j < n; ++j) {
                J[static_cast<std::size_t>(j) * N + i] = g[static_cast<std::size_t>(j)] * w(i);
                Jerr[static_cast<std::size_t>(j) * N + i] = e[static_cast<std::size_t>(j)] * w(i);
            }
        }
    } catch (const ErrorInfo&) {
        s.state = CovarianceState::kDerivativeFault;
        return s;
    }
    std::vector<double> unscaled, leverage;
    s.state = Invert(J, Jerr, N, n, unscaled, leverage);
    if (!s.determined()) return s;
    if (const CentredPolynomial* b = model.basis()) {
        s.centredBasis = true;
        s.centre = b->centre;
        s.halfRange = b->halfRange;
        s.basisUnscaled = unscaled;
        unscaled = ToPowersOfX(unscaled, n, b->centre, b->halfRange);
    }

    s.s2 = s.sse / s.dof;
    // σ are absolute standard deviations: the covariance is (J_wᵀJ_w)⁻¹ itself, and s² (the
    // reduced chi-square) says how well the σ describe the scatter.
    const double scale = s.weighted ? 1.0 : s.s2;
    std::vector<double> cov(unscaled.size());
    for (std::size_t i = 0; i < cov.size(); ++i) cov[i] = scale * unscaled[i];
    if (!std::isfinite(s.s2) || !AllFinite(cov)) {
        s.state = CovarianceState::kNotFinite;
        return s;
    }
    // Spread over every parameter: a fixed one's row and column are NaN (not determined).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::size_t na = static_cast<std::size_t>(all);
    s.unscaled.assign(na * na, nan);
    s.covariance.assign(na * na, nan);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            const std::size_t from = static_cast<std::size_t>(a) * n + b;
            const std::size_t to = static_cast<std::size_t>(free[static_cast<std::size_t>(a)]) * na +
                                   static_cast<std::size_t>(free[static_cast<std::size_t>(b)]);
            s.unscaled[to] = unscaled[from];
            s.covariance[to] = cov[from];
        }
    // Known σ estimate no variance: the normal quantile; otherwise Student's t with N − n.
    s.t = s.weighted ? kNormalQuantile975 : StudentTQuantile(0.5 + kConfidenceLevel / 2, s.dof);
    bool allPositive = true;
    s.stdError.assign(na, nan);
    s.ciLow.assign(na, nan);
    s.ciHigh.assign(na, nan);
    for (int j : free) {
        const std::size_t jj = static_cast<std::size_t>(j);
        const double se = std::sqrt(s.covariance[jj * na + jj]);
        const double p = s.params[jj];
        s.stdError[jj] = se;
        s.ciLow[jj] = p - s.t * se;
        s.ciHigh[jj] = p + s.t * se;
        allPositive = allPositive && se > 0;
    }
    if (allPositive) {
        s.correlation.assign(na * na, nan);
        for (int a : free)
            for (int b : free) {
                const std::size_t ab = static_cast<std::size_t>(a) * na + static_cast<std::size_t>(b);
                s.correlation[ab] =
                    a == b ? 1
                           : std::clamp(s.covariance[ab] / (s.stdError[static_cast<std::size_t>(a)] *
                                                            s.stdError[static_cast<std::size_t>(b)]),
                                        -1.0,
                                        1.0);
            }
    }
    const double sd = std::sqrt(s.s2);
    for (int i = 0; i < N; ++i) {
        ResidualRow& r = s.residuals[static_cast<std::size_t>(i)];
        const double h = leverage[static_cast<std::size_t>(i)];
        r.leverage = h;
        // The residual's own standard deviation: σ_i·sqrt(1 − h) with weights, s·sqrt(1 − h) without.
        const double spread = s.weighted ? 1 / w(i) : sd;
        if (spread > 0 && h < 1 - 1e-12) r.standardised = r.residual / (spread * std::sqrt(1 - h));
    }
    return s;
}

FitCriterion FitAICc(int id) {
    const CFParam entry = FittedRegression(id);
    const FitPointsScope included;
    std::fexcept_t status;
    std::fegetexceptflag(&status, FE_ALL_EXCEPT);
    ScopeExit restore([&status] { std::fesetexceptflag(&status, FE_ALL_EXCEPT); });
    const Model model(entry);
    const int N = curveFit.nPoints;
    const int n = static_cast<int>(FreeOf(entry, id, model.size()).size());
    const DATATYPE* sigma = curveFit.sigmaValues();
    FitCriterion c;
    c.nParams = n;
    ScaledSquares sse, sst;
    try {
        const DATATYPE* ys = curveFit.y();
        auto w = [sigma](int i) { return sigma ? 1 / double(sigma[i]) : 1.0; };
        double mean = 0, weights = 0;
        for (int i = 0; i < N; ++i) {
            mean += double(ys[i]) * w(i) * w(i);
            weights += w(i) * w(i);
        }
        if (N) mean /= weights;
        std::vector<double> r(static_cast<std::size_t>(N));
        for (int i = 0; i < N; ++i)
            r[static_cast<std::size_t>(i)] =
                (double(ys[i]) - model.Value(curveFit.x()[i])) / (sigma ? double(sigma[i]) : 1.0);
        for (double v : r) sse.sum += v * v;
        for (int i = 0; i < N; ++i) sst.sum += (double(ys[i]) - mean) * w(i) * (double(ys[i]) - mean) * w(i);
        if (!std::isfinite(sse.sum))
            sse = SumSquaresScaled(N, [&](int i) { return r[static_cast<std::size_t>(i)]; });
        if (!std::isfinite(sst.sum))
            sst = SumSquaresScaled(N, [&](int i) { return (double(ys[i]) - mean) * w(i); });
    } catch (const ErrorInfo&) {
        return c;
    }
    std::optional<double> aic, bic;
    Criteria(sse, N, n, aic, c.aicc, bic);
    c.exact = sse.sum == 0;
    if (sst.sum > 0 && std::isfinite(sse.sum)) c.r2 = 1 - sse.Over(sst);
    if (c.r2 && N - n > 0) c.r2adj = 1 - (1 - *c.r2) * (N - 1) / (N - n);
    return c;
}

BandPoint FitBand(const FitStats& stats, double x) {
    const CFParam entry = FittedRegression(stats.modelId);
    // The double arithmetic here and the evaluations next to the solution must not leave a flag
    // that the program would take for a fault of its own: the caller's status comes back.
    std::fexcept_t status;
    std::fegetexceptflag(&status, FE_ALL_EXCEPT);
    ScopeExit restore([&status] { std::fesetexceptflag(&status, FE_ALL_EXCEPT); });
    Model model(entry);
    BandPoint b;
    b.x = x;
    b.fitted = model.Value(x);
    const int all = model.size();
    if (!stats.determined() || static_cast<std::size_t>(all) != stats.fixed.size()) return b;
    std::vector<int> free;
    for (int j = 0; j < all; ++j)
        if (!stats.fixed[static_cast<std::size_t>(j)]) free.push_back(j);
    const std::size_t n = free.size(), na = static_cast<std::size_t>(all);
    std::vector<double> g(n), e(n);
    model.Gradient(x, free, g.data(), e.data());
    // gᵀ (JᵀJ)⁻¹ g over the free parameters; for the linear models in t, where the terms do not
    // cancel (in powers of x at x = 10000 they lose every digit).
    const bool centred = stats.centredBasis && model.basis() && stats.basisUnscaled.size() == n * n;
    const std::vector<double>& U = centred ? stats.basisUnscaled : stats.unscaled;
    const std::size_t stride = centred ? n : na;
    double q = 0;
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t c = 0; c < n; ++c)
            q += g[a] *
                 U[(centred ? a : static_cast<std::size_t>(free[a])) * stride +
                   (centred ? c : static_cast<std::size_t>(free[c]))] *
                 g[c];
    const double scale = stats.weighted ? 1.0 : stats.s2;
    const double conf = stats.t * std::sqrt(scale * std::max(q, 0.0));
    const double pred = stats.t * std::sqrt(stats.s2 * (1 + std::max(q, 0.0)));
    if (!std::isfinite(conf)) return b;
    b.confLow = b.fitted - conf;
    b.confHigh = b.fitted + conf;
    // A new observation's σ is not known between the points of a weighted fit.
    if (stats.weighted || !std::isfinite(pred)) return b;
    b.predLow = b.fitted - pred;
    b.predHigh = b.fitted + pred;
    return b;
}

}  // namespace velmora
