// Forward-mode differentiation of a compiled expression: every operand carries its value, computed
// exactly as the compiled form computes it (DATATYPE, in the interpreter's order), and its
// derivatives by the parameters, formed in Extended from the unrounded values of the operations.
// The status is tested once at the end, as Evaluate does; a fault, an error, a NaN or a point
// without a derivative hands the evaluation back to the caller, which runs the interpreter's own
// form and takes differences.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <numbers>

#include "core/curvefit.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/fpstatus.h"
#include "nonlin/optimize.h"
#include "usermodel/dualeval.h"
#include "usermodel/parser.h"
#include "usermodel/usermod.h"

namespace velmora {

namespace {

using E = Extended;

constexpr int kVars = kMaxUserParams + 3;  // y, x, pi, a ..
constexpr int kStack = 257;                // the compiled form's stack room, and the empty top

// Thrown inside the replay where the derivative does not exist; never leaves this file.
struct NoDerivative {};

// The operations on dual numbers. n derivatives per operand; vars and their derivatives dvars.
class DualReplay {
  public:
    DualReplay(int n, DATATYPE* vars) : n_(n), vars_(vars) {
        for (int v = 0; v < kVars; ++v) std::fill(dvars_[v], dvars_[v] + n, E(0));
        for (int k = 0; k < n; ++k) dvars_[3 + k][k] = 1;
    }

    // False where a recorded error ends the expression.
    bool Run(const std::vector<CompiledOp>& ops) {
        int depth = -1;
        DATATYPE top = 0;
        E* dtop = dstack_[0];
        DATATYPE below[kStack];
        auto push = [&](DATATYPE v) {
            below[++depth] = top;
            top = v;
            dtop = dstack_[depth + 1];
        };
        // The operand under the top, popped: its value and derivatives.
        auto pop = [&](const E*& dl) {
            dl = dstack_[depth];
            return below[depth--];
        };
        for (const CompiledOp& op : ops) {
            switch (op.code) {
                case CompiledOp::kConst:
                    push(op.value);
                    std::fill(dtop, dtop + n_, E(0));
                    break;
                case CompiledOp::kLoad:
                    push(vars_[op.arg]);
                    std::copy(dvars_[op.arg], dvars_[op.arg] + n_, dtop);
                    break;
                case CompiledOp::kStore:
                    vars_[op.arg] = top;
                    std::copy(dtop, dtop + n_, dvars_[op.arg]);
                    break;
                case CompiledOp::kNeg:
                    top = -top;
                    for (int k = 0; k < n_; ++k) dtop[k] = -dtop[k];
                    break;
                case CompiledOp::kAdd:
                case CompiledOp::kSub: {
                    const E* dl = nullptr;
                    const DATATYPE l = pop(dl);
                    E* dr = dtop;
                    dtop = dstack_[depth + 1];
                    if (op.code == CompiledOp::kAdd) {
                        top = l + top;
                        for (int k = 0; k < n_; ++k) dtop[k] = dl[k] + dr[k];
                    } else {
                        top = l - top;
                        for (int k = 0; k < n_; ++k) dtop[k] = dl[k] - dr[k];
                    }
                    break;
                }
                case CompiledOp::kMul: {
                    const E* dl = nullptr;
                    const DATATYPE l = pop(dl);
                    const E* dr = dtop;
                    const E r = top;
                    dtop = dstack_[depth + 1];
                    top = l * top;
                    for (int k = 0; k < n_; ++k) dtop[k] = dl[k] * r + E(l) * dr[k];
                    break;
                }
                case CompiledOp::kDiv: {
                    const E* dl = nullptr;
                    const DATATYPE l = pop(dl);
                    const E* dr = dtop;
                    const E r = top;
                    const E q = E(l) / r;
                    dtop = dstack_[depth + 1];
                    top = l / top;
                    for (int k = 0; k < n_; ++k) dtop[k] = (dl[k] - q * dr[k]) / r;
                    break;
                }
                case CompiledOp::kPow: {
                    const E* dl = nullptr;
                    const DATATYPE l = pop(dl);
                    const E* dr = dtop;
                    const DATATYPE r = top;
                    const double power = checked::pow(l, r);
                    dtop = dstack_[depth + 1];
                    top = static_cast<DATATYPE>(power);
                    Power(l, r, power, dl, dr, dtop);
                    break;
                }
                case CompiledOp::kCompare: {
                    const E* dl = nullptr;
                    const DATATYPE l = pop(dl);
                    const E* dr = dtop;
                    // At the jump the comparison's value moves with the parameters that move
                    // its sides apart.
                    if (l == top)
                        for (int k = 0; k < n_; ++k)
                            if (dl[k] != dr[k]) throw NoDerivative{};
                    const DATATYPE v = Compare(op.arg, l, top);
                    dtop = dstack_[depth + 1];
                    top = v;
                    std::fill(dtop, dtop + n_, E(0));
                    break;
                }
                case CompiledOp::kCall: {
                    const DATATYPE u = top;
                    const double exact = op.library ? op.library(u) : 0;
                    top = op.library ? static_cast<DATATYPE>(exact) : op.untested(u);
                    Chain(op, u, exact, dtop);
                    break;
                }
                case CompiledOp::kFail:
                    return false;
            }
        }
        result_ = dvars_[0];
        return true;
    }

    const E* Derivatives() const { return result_; }

  private:
    static DATATYPE Compare(int code, DATATYPE l, DATATYPE r) {
        switch (code) {
            case 1:
                return l < r ? 1 : 0;
            case 2:
                return l <= r ? 1 : 0;
            case 3:
                return l > r ? 1 : 0;
            case 4:
                return l >= r ? 1 : 0;
            case 5:
                return l == r ? 1 : 0;
            default:
                return l != r ? 1 : 0;
        }
    }

    bool Varies(const E* d) const {
        for (int k = 0; k < n_; ++k)
            if (d[k] != 0) return true;
        return false;
    }

    // l^r: r·l^(r−1)·dl + l^r·ln l·dr.
    void Power(E l, E r, E power, const E* dl, const E* dr, E* out) const {
        const bool baseVaries = Varies(dl), exponentVaries = Varies(dr);
        // r·l^(r−1), the slope by the base.
        E byBase = 0;
        if (baseVaries) {
            if (l != 0) {
                byBase = r * power / l;
            } else if (r == 1) {
                byBase = 1;
            } else if (r > 1 || r == 0) {
                byBase = 0;
            } else {
                throw NoDerivative{};  // an infinite slope at 0
            }
        }
        // l^r·ln l, the slope by the exponent: 0 at l = 0 (r > 0), none for l < 0.
        E byExponent = 0;
        if (exponentVaries) {
            if (l > 0) {
                byExponent = power * std::log(l);
            } else if (l < 0) {
                throw NoDerivative{};
            }
        }
        for (int k = 0; k < n_; ++k) out[k] = byBase * dl[k] + byExponent * dr[k];
    }

    // d f(u) = f'(u)·du for the function of op.
    void Chain(const CompiledOp& op, E u, E value, E* du) const {
        if (!Varies(du)) return;
        E slope = 0;
        const auto fn = op.library;
        if (!fn) {
            // fact: a step function, constant between the integers 1 .. 13 where it jumps.
            if (u >= 2 && u == std::floor(u)) throw NoDerivative{};
            slope = 0;
        } else if (fn == &AbsoluteValue) {
            if (u == 0) throw NoDerivative{};
            slope = u > 0 ? 1 : -1;
        } else if (fn == &checked::sqrt) {
            if (u == 0) throw NoDerivative{};
            slope = 0.5 / value;
        } else if (fn == &checked::exp) {
            slope = value;
        } else if (fn == &checked::log) {
            slope = 1 / u;
        } else if (fn == &checked::log10) {
            slope = 1 / (u * std::numbers::ln10);
        } else if (fn == &checked::sin) {
            slope = std::cos(u);
        } else if (fn == &checked::cos) {
            slope = -std::sin(u);
        } else if (fn == &checked::tan) {
            slope = 1 + value * value;
        } else if (fn == &checked::atan) {
            slope = 1 / (1 + u * u);
        } else if (fn == &checked::asin || fn == &checked::acos) {
            if (!(std::fabs(u) < 1)) throw NoDerivative{};
            slope = (fn == &checked::asin ? 1 : -1) / std::sqrt((1 - u) * (1 + u));
        } else if (fn == &checked::sinh) {
            slope = std::cosh(u);
        } else if (fn == &checked::cosh) {
            slope = std::sinh(u);
        } else if (fn == &checked::tanh) {
            slope = 1 - value * value;
        } else {
            throw NoDerivative{};
        }
        for (int k = 0; k < n_; ++k) du[k] *= slope;
    }

    int n_;
    DATATYPE* vars_;
    E dvars_[kVars][kMaxUserParams];
    E dstack_[kStack + 1][kMaxUserParams];
    const E* result_ = nullptr;
};

}  // namespace

bool CompiledExpression::EvaluateDual(const DATATYPE* params,
                                      DATATYPE x,
                                      DATATYPE& value,
                                      DATATYPE* d) const {
    if (!usable_) return false;
    DATATYPE vars[kVars] = {};
    vars[1] = x;
    vars[2] = static_cast<DATATYPE>(std::numbers::pi);
    for (int k = 0; k < nParams_; ++k) vars[3 + k] = params[k];
    const fpstatus::Saved caller;
    if (fpstatus::RaisedFault()) ClearFPFlags();
    bool clean = false;
    DualReplay replay(nParams_, vars);
    try {
        clean = replay.Run(ops_);
    } catch (const ErrorInfo&) {
    } catch (const NoDerivative&) {
    }
    if (clean) {
        const E* dv = replay.Derivatives();
        E last = 0;
        for (int k = 0; k < nParams_; ++k) {
            d[k] = static_cast<DATATYPE>(dv[k]);
            last = d[k];
        }
        clean = !fpstatus::FaultAfter(vars[0], last) && !std::isnan(vars[0]);
        for (int k = 0; clean && k < nParams_; ++k) clean = std::isfinite(d[k]);
    }
    caller.Restore();
    if (clean) value = vars[0];
    return clean;
}

DATATYPE UserModelGradient(const DATATYPE* p, DATATYPE x, DATATYPE* d) {
    UserModel& m = currentUserModel;
    const int n = m.ParamCount();
    CompiledExpression& c = m.compiled;
    if (!c.Holds(m.expression, n)) c.Compile(m.expression, n);
    DATATYPE value = 0;
    if (c.EvaluateDual(p, x, value, d)) return value;
    // The interpreter's value and first error, then the differences of the solver's quick
    // derivative.
    value = CurveFit::UserEval(p, x);
    DATATYPE point[kMaxUserParams];
    std::copy(p, p + n, point);
    const ModelFn model = &CurveFit::UserEval;
    for (int j = 0; j < n; ++j) d[j] = QuickDerivativeInPlace(model, j, x, point);
    return value;
}

}  // namespace velmora
