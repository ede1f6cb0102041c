// velmora-cli scout: the Fitscout command on a data file, with the search dialog answered from
// the command line, then the ranking of every model fitted.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/families.h"
#include "cli/output.h"
#include "commands/searchcommands.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/fitscout.h"
#include "core/fitstats.h"
#include "files/settings.h"
#include "headless/headlesshost.h"

namespace velmora::cli {

namespace {

// The search dialog's answer from --families and --max-degree, under the dialog's rules: the
// polynomial needs 5 points or more and a degree from 3 to MaxPolyDegree, below nPoints - 1.
// Without --families every family box is checked, as "check all" does; without --max-degree the
// dialog's 4 is taken, lowered to what the data allow.
int Choice(const Args& a, FitscoutChoice& choice) {
    const int n = curveFit.IncludedCount();
    int families = static_cast<int>(FitscoutCheckAll(n));
    const auto f = a.options.find("--families");
    if (f != a.options.end()) {
        std::string error;
        if (!ParseFamilies(f->second, families, error)) return UsageError(error);
    }
    const bool polynomial = families & kFamPolynomial;
    const auto d = a.options.find("--max-degree");
    int degree = 0;
    if (d != a.options.end()) {
        if (!ParseInt(d->second, degree))
            return UsageError("--max-degree takes an integer, not " + d->second);
        if (!polynomial) return UsageError("--max-degree applies when the polynomial family is searched");
    }
    if (polynomial) {
        if (!FitscoutPolynomialEnabled(n)) {
            return Fail(kExitUsage,
                        "the polynomial needs at least " + std::to_string(kMinPolyPoints) + " points; " +
                            a.positional[0] + " has " + std::to_string(n));
        }
        if (d == a.options.end()) {
            degree = kFitscoutStartDegree;
            while (degree > kMinPolyDegree && !PolyDegreeAccepted(degree, n, userData.MaxPolyDegree))
                --degree;
        }
        if (!PolyDegreeAccepted(degree, n, userData.MaxPolyDegree)) {
            return Fail(kExitUsage,
                        "maximum degree " + std::to_string(degree) + " refused: it must be " +
                            PolyDegreeLimitsText(n, userData.MaxPolyDegree));
        }
    }
    choice.families = static_cast<unsigned>(families);
    choice.maxDegree = polynomial ? degree : 0;
    return kExitOk;
}

}  // namespace

int ScoutModels(const Args& a, HeadlessHost& headless, int& best, const DataPoints* points) {
    headless.printBatchProgress = a.flags.count("--progress") > 0 && !points;
    if (int rc = points ? OpenPoints(a, *points, a.positional[0]) : Open(a)) return rc;
    FitscoutChoice choice;
    if (int rc = Choice(a, choice)) return rc;
    if (choice.families == 0) return UsageError("--families names no family");
    // --rank: for this run, after the open has read the settings' RankBy.
    if (auto r = a.options.find("--rank"); r != a.options.end()) {
        if (r->second == "score")
            userData.RankBy = kRankByScore;
        else if (r->second == "aicc")
            userData.RankBy = kRankByAICc;
        else
            return UsageError("--rank takes score or aicc, not " + r->second);
    }
    headless.fitscoutAnswer = choice;
    headless.beginCommand();
    best = RunFitscoutCommand();
    if (headless.printBatchProgress) FinishProgress(a, headless);
    // No model could be fitted (the program's message is on standard error), or a cancel.
    if (best <= 0) return kExitFailed;
    return HistoryFailure();
}

// One ranked model: its rank, id, name, the program's score, AICc, S and r.
struct RankedModel {
    int rank = 0, id = 0;
    std::string name;
    DATATYPE score = 0, entryScore = 0, S = 0, r = 0;
    std::optional<double> aicc;
};

std::vector<RankedModel> Ranking() {
    std::vector<RankedModel> out;
    for (int i = 0; i < bestfit.InQueue(); ++i) {
        const Bestfit::Entry& e = bestfit.entries[i];
        const CFParam p = ModelParam(e.id);
        RankedModel m;
        m.rank = int{e.rank};
        m.id = e.id;
        m.name = p.name;
        m.S = p.stats ? p.stats[0] : 0;
        m.r = p.stats ? p.stats[1] : 0;
        // Ranked by AICc, the list shows it (null, or "not determined", where it is not) and the
        // program's score beside it.
        m.aicc = FitAICc(e.id).aicc;
        m.score = p.stats ? ObjectiveFunction(m.S, m.r) : e.score;
        m.entryScore = e.score;
        out.push_back(m);
    }
    return out;
}

// A ranked model's coefficients, null for the interpolations (their pieces are fit's).
std::string CoefficientsJson(int id) {
    const CFParam p = ModelParam(id);
    if (!p.coef || p.kind == kKindInterpolation) return "null";
    std::string out = "[";
    for (int i = 0; i < p.nParams; ++i) out += (i ? ", " : "") + Num(p.coef[i]);
    return out + "]";
}

std::string RankingJson() {
    std::string out = "[";
    bool first = true;
    for (const RankedModel& m : Ranking()) {
        out += std::string(first ? "" : ", ") + "{\"rank\": " + std::to_string(m.rank) +
               ", \"id\": " + std::to_string(m.id) + ", \"name\": " + JsonString(m.name) +
               ", \"score\": " + Num(m.score) + ", \"aicc\": " + Num(m.aicc) + ", \"S\": " + Num(m.S) +
               ", \"r\": " + Num(m.r) + ", \"coefficients\": " + CoefficientsJson(m.id) + "}";
        first = false;
    }
    return out + "]";
}

namespace {

int Scout(const Args& a, HeadlessHost& headless) {
    int best = 0;
    if (int rc = ScoutModels(a, headless, best)) return rc;
    if (int rc = SaveProjectIfAsked(a)) return rc;
    const bool byAICc = userData.RankBy == kRankByAICc;
    const std::string bestName = ModelParam(best).name;
    if (a.json) {
        TheRunReport().jsonPrinted = true;
        std::cout << "{\"best\": {\"id\": " << best << ", \"name\": " << JsonString(bestName)
                  << "}, \"rankBy\": " << (byAICc ? "\"aicc\"" : "\"score\"")
                  << ", \"ranking\": " << RankingJson() << ReadingJson() << "}\n";
        return kExitOk;
    }
    std::cout << "best\t" << best << "\t" << bestName << "\nrank\tid\t" << (byAICc ? "AICc" : "score")
              << "\tS\tr\tname\n";
    for (const RankedModel& m : Ranking()) {
        std::cout << m.rank << "\t" << m.id << "\t"
                  << (byAICc ? (m.aicc ? Num(*m.aicc) : std::string("not determined")) : Num(m.entryScore))
                  << "\t" << Num(m.S) << "\t" << Num(m.r) << "\t" << m.name << "\n";
    }
    return kExitOk;
}

const CommandRegistration kScout(
    {"scout",
     25,
     "  scout FILE [--families NAMES|MASK] [--max-degree N] [--json]\n"
     "                                       fit every applicable model of the families and rank\n"
     "                                       them, best first; --families: linear, polynomial,\n"
     "                                       exponential, power, growth, sigmoidal, yield, misc,\n"
     "                                       user, all (the default), comma-separated, or the mask\n"
     "                                       of family bits (2 linear .. 512 yield); interpolations\n"
     "                                       are never searched. --max-degree: the polynomial is\n"
     "                                       tried at degrees 3..N (default 4; N from 3 to\n"
     "                                       MaxPolyDegree and below the number of points minus 1)\n"
     "        [--rank score|aicc]            --rank aicc ranks by AICc, which counts the\n"
     "                                       parameters, instead of the program's score (the\n"
     "                                       default, or the RankBy setting); --json gives both\n"
     "        [--progress]                   \"Fitscout: k of n models (names)\" on standard\n"
     "                                       error while it runs\n"
     "        [--save-project P]             also writes the data and every fit as the project P\n",
     {"--families", "--max-degree", "--rank", "--save-project"},
     Scout,
     {"--progress"}});

}  // namespace

}  // namespace velmora::cli
