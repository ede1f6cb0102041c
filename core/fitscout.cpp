// Fitscout: the automatic model search, its dialog's rules and its command.
#include "core/fitscout.h"

#include <vector>

#include "core/bestfit.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fitpoints.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/scopeguard.h"
#include "files/settings.h"
#include "nonlin/fitahead.h"
#include "nonlin/nlinreg.h"
#include "usermodel/usermod.h"

namespace velmora {

namespace {

constexpr int kPolynomial = 502;
constexpr int kUserModel = 533;

// The ranking key of model id's stored fit (the score, or AICc); false when the fit left no
// coefficients or statistics.
bool StoredScore(int id, DATATYPE& score) {
    return RankingKey(id, score);
}

// One polynomial fit working at degree d throughout: with fitDone cleared the catalogue entry,
// the evaluator and the statistics all take polyDegree = d. A trial that fails (or is
// cancelled) keeps the stored coefficients, so fitDone goes back to the degree they belong to.
bool PolynomialTrial(int d, DATATYPE& score) {
    uint8_t& done = fitDone[kPolynomial - kFirstModel];
    const uint8_t stored = done;
    polyDegree = static_cast<uint8_t>(d);
    done = 0;
    ScopeExit restore([&] { done = stored; });
    if (CurveFit::PolynomialFit(curveFit, d) != 0) return false;
    restore.release();
    return StoredScore(kPolynomial, score);
}

}  // namespace

int Fitscout(int maxDegree, int familyMask, const BatchOptions& options) {
    const DATATYPE kStartScore = Limits::max();
    DATATYPE bestScore = kStartScore;
    int bestId = -1;
    int bestDegree = 0;
    int found = 0;
    const uint8_t degreeBefore = polyDegree;
    batchMode = 1;

    auto finish = [&](bool completed) {
        if (completed && bestId == kPolynomial) {
            polyDegree = static_cast<uint8_t>(bestDegree);
            askPolyDegree = 0;
        } else {
            polyDegree = degreeBefore;
        }
        if (completed && bestId == kUserModel) askUserModel = 0;
        forceGuessDialog = 0;
        batchMode = 0;
    };
    // The flags are put back on every way out; the winner's take effect only when it completed.
    bool completed = false;
    const ScopeExit end([&] { finish(completed); });

    {
        graphQueue.Remove(familyMask);
        // Every fit of the search takes the included points.
        const FitPointsScope included;
        // The user model is no model of its own while it holds the default a+b*x, a copy of
        // the straight line.
        auto searched = [familyMask](int id, const CFParam& p) {
            return !commandState.ItemGrayed(id) && !commandState.ItemChecked(id) &&
                   (p.kind == kKindDirect || p.kind == kKindNonlinear) && (p.family & familyMask) &&
                   !(id == kUserModel && currentUserModel.expression == kDefaultUserModel);
        };
        std::vector<int> ids;
        for (int id = kFirstModel; id <= kLastModel; ++id)
            if (searched(id, ModelParam(id))) ids.push_back(id);
        // The nonlinear fits are computed ahead on the pool and recorded here in this order.
        FitsAhead ahead("Fitscout", ids, options);
        for (int id = kFirstModel; id <= kLastModel; ++id) {
            const CFParam p = ModelParam(id);
            if (!searched(id, p)) continue;
            ahead.Reached(id);

            DATATYPE score = 0;
            bool ok = false;
            int degree = 0;
            if (id == kPolynomial) {
                // Every degree is scored by its own fit; the best one is fitted once more so
                // the stored coefficients and statistics are its own.
                DATATYPE bestPoly = kStartScore;
                for (int d = kMinPolyDegree; d <= maxDegree; ++d) {
                    DATATYPE s = 0;
                    if (PolynomialTrial(d, s) && s < bestPoly) {
                        bestPoly = s;
                        degree = d;
                    }
                }
                ok = degree != 0 && PolynomialTrial(degree, score);
            } else {
                ok = p.fit && p.fit(curveFit, id) == 0 && StoredScore(id, score);
            }
            if (!ok) continue;
            ++found;
            // Strictly below: on equal scores the lower id, met first, stays.
            if (score < bestScore) {
                bestScore = score;
                bestId = id;
                bestDegree = degree;
            }
        }
    }
    completed = true;
    return found > 0 && bestScore < kStartScore ? bestId : -1;
}

bool FitscoutPolynomialEnabled(int nPoints) {
    return nPoints >= kMinPolyPoints;
}

unsigned FitscoutCheckAll(int nPoints) {
    return FitscoutPolynomialEnabled(nPoints) ? kFitscoutFamilies
                                              : kFitscoutFamilies & ~unsigned{kFamPolynomial};
}

FitscoutChoice FitscoutDialogDefaults(int nPoints) {
    FitscoutChoice c;
    c.families = FitscoutCheckAll(nPoints);
    c.maxDegree = FitscoutPolynomialEnabled(nPoints) ? kFitscoutStartDegree : 0;
    return c;
}

std::optional<int> FitscoutDegreeUp(std::optional<int> field, int nPoints, int maxPolyDegree) {
    if (field && *field < MaxPolyDegreeAllowed(maxPolyDegree) && *field < nPoints - 1) return *field + 1;
    host->beep();
    return field;
}

std::optional<int> FitscoutDegreeDown(std::optional<int> field) {
    return PolyDegreeDown(field);
}

bool AcceptFitscoutChoice(unsigned checkedFamilies, std::optional<int> degreeField, FitscoutChoice& choice) {
    int degree = 0;
    if (checkedFamilies & kFamPolynomial) {
        if (!degreeField) return false;
        if (!PolyDegreeAccepted(*degreeField, curveFit.IncludedCount(), userData.MaxPolyDegree)) {
            host->beep();
            host->messageBox(
                LoadString(kCapFitscout), LoadString(kStrSavePrompt), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        degree = *degreeField;
    }
    choice.families = checkedFamilies;
    choice.maxDegree = degree;
    return true;
}

}  // namespace velmora
