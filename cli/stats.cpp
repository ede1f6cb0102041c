/*
 * Turns a regression fit's statistics into tab-separated text for people: a line for a parameter,
 * or the block of goodness-of-fit lines. Both functions that take a StatsResult look first at
 * whether r.stats is there and then at whether its standard errors are determined, so a fit
 * without errors still shows its values. ParameterLine leaves the rounding of a value with its
 * error to ValueWithError. Nothing is kept between calls.
 */
#include "cli/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "cli/cli.h"
#include "cli/output.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "errors/error.h"
#include "platform/numbertext.h"

namespace velmora::cli {

namespace {

std::string TextOf(const std::optional<double>& v) {
    return v ? StatText(*v) : std::string("not determined");
}

}  // namespace

std::string StatText(double v) {
    return std::isfinite(v) ? FormatC("%.7g", v) : Num(v);
}

std::string ValueWithError(double v, double e) {
    // Written as !(e > 0) so that a NaN error fails the test too. Zero, negative and infinite
    // errors also go through Num, because no digit position can be taken from their logarithm.
    if (!(e > 0) || !std::isfinite(e) || !std::isfinite(v)) return Num(v) + " ± " + Num(e);
    const int lead = static_cast<int>(std::floor(std::log10(e)));
    int decimals = 1 - lead;
    // Rounding may carry the error into the next decade (0.0996 is 0.10): one digit fewer.
    if (std::round(e * std::pow(10.0, decimals)) >= 100) --decimals;
    if (decimals >= 0 && decimals <= 6) {
        const std::string f = "%." + std::to_string(decimals) + "f";
        return FormatC(f, v) + " ± " + FormatC(f, e);
    }
    // Very small or very large: both as mantissas of one power of ten, "(2.834 ± 0.014)e-10".
    const int power = static_cast<int>(std::floor(std::log10(std::max(std::fabs(v), e))));
    // The last digit shown is still e's second significant one: for v = 1234 and e = 150, decimals
    // is -1 and power is 3, so digits is 2 and the text is "(1.23 ± 0.15)e+03".
    const int digits = std::max(0, power - (1 - decimals) + 1);
    const double unit = std::pow(10.0, power);
    const std::string f = "%." + std::to_string(digits) + "f";
    return "(" + FormatC(f, v / unit) + " ± " + FormatC(f, e / unit) + ")e" + (power < 0 ? "-" : "+") +
           (std::abs(power) < 10 ? "0" : "") + std::to_string(std::abs(power));
}

std::string ParameterLine(const StatsResult& r, int i, DATATYPE value) {
    const FitStats* s = r.stats ? &*r.stats : nullptr;
    const auto at = static_cast<std::size_t>(i);
    if (s && at < s->fixed.size() && s->fixed[at]) return ParamName(i) + "\t" + Num(value) + " (fixed)";
    // On a limit the standard error is conditional: it holds with the parameter held there.
    const std::string limit =
        s && FitAtBound(s->modelId, i, value)
            ? std::string(" (at its ") +
                  (value <= fitBounds[s->modelId - kFirstModel][at].first ? "lower" : "upper") +
                  " limit; conditional)"
            : std::string();
    // The limit note goes only with a determined error, since that error is what it qualifies;
    // otherwise the value falls through to the last line without it.
    if (s && s->determined() && at < s->stdError.size())
        return ParamName(i) + "\t" + ValueWithError(value, s->stdError[at]) + limit;
    return ParamName(i) + "\t" + Num(value) + " ± not determined";
}

std::string GoodnessLines(const StatsResult& r) {
    if (!r.stats) return "standard errors " + r.why + "\n";
    const FitStats& s = *r.stats;
    std::string out;
    if (!s.determined()) out += "standard errors " + r.why + "\n";
    if (s.weighted)
        out += "chi2\t" + StatText(s.sse) + "\nredchi2\t" +
               (s.dof > 0 ? StatText(s.sse / s.dof) : std::string("not determined")) + "\n";
    else
        out += "SSE\t" + StatText(s.sse) + "\n";
    out += "dof\t" + std::to_string(s.dof) + "\nR2\t" + TextOf(s.r2) + "\nR2adj\t" + TextOf(s.r2adj) +
           "\nAIC\t" + TextOf(s.aic) + "\nAICc\t" + TextOf(s.aicc) + "\nBIC\t" + TextOf(s.bic) + "\n";
    return out;
}

}  // namespace velmora::cli
