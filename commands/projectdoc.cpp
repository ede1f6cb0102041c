#include "commands/projectdoc.h"

#include <algorithm>

#include "commands/document.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fitpoints.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "errors/error.h"
#include "errors/scopeguard.h"
#include "files/settings.h"
#include "usermodel/usermod.h"

namespace velmora {

namespace {

bool Restorable(const CFParam& p) {
    return p.kind == kKindNonlinear;
}

// The model's parameter count for a project fit (the user model's from the project's own text).
int ParamCountFor(const ProjectFit& f) {
    if (f.id == 533) return NumberOfParams(f.expression);
    return ModelParam(f.id).nParams;
}

}  // namespace

Project CaptureProject() {
    Project p;
    p.title = curveFit.title;
    const bool weighted = curveFit.weighted();
    for (int i = 0; i < curveFit.nPoints; ++i) {
        ProjectPoint pt{curveFit.x()[i], curveFit.y()[i], std::nullopt};
        if (weighted) pt.sigma = curveFit.sigma[static_cast<std::size_t>(i)];
        p.points.push_back(pt);
    }
    p.excluded = ExcludedPointNumbers(curveFit);
    if (curveFit.fitRange.Set()) {
        const auto end = [](const std::optional<DATATYPE>& v) {
            return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
        };
        p.range = std::pair{end(curveFit.fitRange.lo), end(curveFit.fitRange.hi)};
    }
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        const uint8_t done = fitDone[id - kFirstModel];
        if (!done) continue;
        const CFParam m = ModelParam(id);
        ProjectFit f;
        f.id = id;
        if (id == 502) f.degree = done;
        if (id == 511) f.tension = curveFit.tension;
        if (id == 533) f.expression = currentUserModel.expression;
        if (m.kind != kKindInterpolation && m.coef) {
            f.coefficients.assign(m.coef, m.coef + m.nParams);
            const uint32_t held = fitFixed[id - kFirstModel];
            if (held)
                for (int j = 0; j < m.nParams; ++j) f.fixed.push_back((held >> j) & 1u);
        }
        if (m.stats) {
            f.S = m.stats[0];
            f.r = m.stats[1];
            f.sdev = m.stats[2];
        }
        f.status = m.kind == kKindInterpolation ? "interpolated"
                   : m.kind == kKindDirect      ? "solved"
                                                : "converged";
        if (const GraphAttr* g = graphQueue.Find(graphQueue.FindModel(id))) f.message = g->fitMessage;
        p.fits.push_back(std::move(f));
    }
    p.rankBy = userData.RankBy == kRankByAICc ? "aicc" : "score";
    for (int i = 0; i < bestfit.InQueue(); ++i) p.ranking.push_back(bestfit.GiveFit(i));
    if (fitDone[533 - kFirstModel]) p.userModels.push_back({"", currentUserModel.expression});
    return p;
}

ProjectOpened OpenProjectDocument(const Project& p) {
    ProjectOpened result;
    // Everything is checked before the document changes.
    for (const ProjectFit& f : p.fits) {
        const std::string name = "The fit of model " + std::to_string(f.id);
        if (f.id == 533) {
            UserModel probe;
            probe.NewInfo(f.expression);
            if (f.expression.empty() || VerifyUserModel(probe) != 0) {
                result.error = name + " has an expression the program cannot read: " + f.expression;
                return result;
            }
        }
        const CFParam m = ModelParam(f.id);
        if (Restorable(m) || f.id == 533) {
            const int want = ParamCountFor(f);
            if (static_cast<int>(f.coefficients.size()) != want) {
                result.error = name + " holds " + std::to_string(f.coefficients.size()) +
                               " coefficients where the model has " + std::to_string(want) + ".";
                return result;
            }
            if (!f.fixed.empty() && static_cast<int>(f.fixed.size()) != want) {
                result.error = name + " marks " + std::to_string(f.fixed.size()) +
                               " parameters as held or free where the model has " + std::to_string(want) +
                               ".";
                return result;
            }
        }
        if (f.id == 502 && (f.degree < 1 || f.degree >= kPolyCoefRoom)) {
            result.error = name + " needs a degree from 1 to " + std::to_string(kPolyCoefRoom - 1) + ".";
            return result;
        }
    }
    // The points the project's fits took: at least one.
    FitRange range;
    if (p.range) {
        if (p.range->first) range.lo = static_cast<DATATYPE>(*p.range->first);
        if (p.range->second) range.hi = static_cast<DATATYPE>(*p.range->second);
    }
    std::vector<uint8_t> marks(p.points.size(), uint8_t(0));
    for (int k : p.excluded)
        if (k >= 1 && static_cast<std::size_t>(k) <= marks.size()) marks[static_cast<std::size_t>(k - 1)] = 1;
    if (!p.points.empty()) {
        bool kept = false;
        for (std::size_t i = 0; i < p.points.size() && !kept; ++i)
            kept = !marks[i] && range.Holds(static_cast<DATATYPE>(p.points[i].x));
        if (!kept || (range.lo && range.hi && *range.lo > *range.hi)) {
            result.error = "The project leaves every point out of its fits: at least one must stay in.";
            return result;
        }
    }

    curveFit.nPoints = static_cast<int32_t>(p.points.size());
    curveFit.title = kUntitled;
    ApplicationInit();
    for (std::size_t i = 0; i < p.points.size(); ++i) {
        curveFit.x()[i] = p.points[i].x;
        curveFit.y()[i] = p.points[i].y;
    }
    if (!p.points.empty() && p.points[0].sigma) {
        curveFit.sigma.assign(static_cast<std::size_t>(curveFit.capacity), DATATYPE(0));
        for (std::size_t i = 0; i < p.points.size(); ++i) curveFit.sigma[i] = *p.points[i].sigma;
    }
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) curveFit.SetExcluded(static_cast<int>(i), true);
    curveFit.fitRange = range;
    docPath.clear();
    readOnly = 0;
    ExamineData();

    // Computing the fits again shows nothing: a fit that fails now is left out with a warning.
    const uint8_t savedBatch = batchMode;
    const uint8_t savedDegree = polyDegree;
    batchMode = 1;
    ScopeExit restore([&] {
        batchMode = savedBatch;
        polyDegree = savedDegree;
    });
    // The fits and their statistics over the points the fits take.
    const FitPointsScope included;
    for (const ProjectFit& f : p.fits) {
        const CFParam m = ModelParam(f.id);
        const std::string name = "model " + std::to_string(f.id);
        try {
            if (f.id == 533) {
                currentUserModel.NewInfo(f.expression);
                std::copy(f.coefficients.begin(), f.coefficients.end(), currentUserModel.params.get());
            } else if (Restorable(m)) {
                DATATYPE* c = curveFit.AllocCoef(m.slot, static_cast<std::size_t>(m.nParams) + kStatsCount);
                std::copy(f.coefficients.begin(), f.coefficients.end(), c);
            }
            if (f.id == 533 || Restorable(m)) {
                uint32_t held = 0;
                for (std::size_t j = 0; j < f.fixed.size(); ++j)
                    if (f.fixed[j]) held |= 1u << j;
                fitFixed[f.id - kFirstModel] = held;
                StoreFit(curveFit, f.id);
                continue;
            }
            if (f.id == 502) polyDegree = static_cast<uint8_t>(f.degree);
            if (f.id == 511) curveFit.tension = static_cast<DATATYPE>(f.tension);
            const long arg = f.id == 502 ? f.degree : f.id;
            if (!m.fit || m.fit(curveFit, arg) != 0)
                result.warnings.push_back("The fit of " + name +
                                          " could not be computed again and was left out.");
        } catch (const ErrorInfo&) {
            result.warnings.push_back("The fit of " + name + " could not be restored and was left out.");
        }
    }
    bestfit.Scan();
    docModified = 0;
    result.ok = true;
    return result;
}

}  // namespace velmora
