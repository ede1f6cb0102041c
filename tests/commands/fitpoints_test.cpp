// Excluded points and the fit range: every fit, Fitscout and the statistics take the included
// points alone, and a fit with points left out is the fit of the data without them, bit for bit.
#include "core/fitpoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "commands/exclusions.h"
#include "commands/fitdriver.h"
#include "commands/fitgraphs.h"
#include "commands/modelcommands.h"
#include "commands/pastepoints.h"
#include "commands/projectdoc.h"
#include "commands/searchcommands.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandids.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fits.h"
#include "core/fitscout.h"
#include "core/fitstate.h"
#include "core/fitstats.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "support/fixture.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

// A saturating curve with noise, x ascending (the splines need the order), and two outliers.
struct Data {
    std::vector<DATATYPE> x, y;
};
Data Growth() {
    const double noise[] = {0.3, -0.2, 0.1, -0.4, 0.2, 0.0, -0.1, 0.3, -0.3, 0.1, 0.2, -0.2, 0.1, -0.1};
    Data d;
    for (int i = 0; i < 14; ++i) {
        d.x.push_back(static_cast<DATATYPE>(0.5 * (i + 1)));
        d.y.push_back(static_cast<DATATYPE>(20 / (1 + 30 * std::exp(-1.6 * 0.5 * (i + 1))) + noise[i]));
    }
    d.y[1] += 9;   // point 2
    d.y[12] -= 7;  // point 13
    return d;
}

// Every coefficient slot's bytes, the fit flags and each regression's statistics.
struct Fitted {
    std::map<int, std::vector<unsigned char>> slots;
    std::vector<uint8_t> done;
    std::map<int, FitStats> stats;
    std::map<int, std::vector<DATATYPE>> values;  // the curve between and beyond the points
};

constexpr int kModels[] = {500, 501, 502, 503, 504, 510, 511, 513, 520, 528, 532, 533};

Fitted FitAll() {
    Fitted f;
    polyDegree = 3;
    currentUserModel.NewInfo("a+b*x+c*x^2");
    for (int id : kModels) {
        test::Host().beginCommand();  // each model a command of its own (the user model's guess dialog)
        // Lagrange's power form refuses these 14 points in float, with and without exclusions.
        const bool opened = HandleAll(curveFit, id) == GraphWindowOutcome::kOpened;
        EXPECT_TRUE(opened || (id == 503 && GetPrecision())) << id;
        const CFParam p = ModelParam(id);
        if (opened && (p.kind == kKindDirect || p.kind == kKindNonlinear)) f.stats[id] = ComputeFitStats(id);
        if (opened)
            for (double x : {0.7, 2.3, 4.1, 6.6}) f.values[id].push_back(p.eval(static_cast<DATATYPE>(x)));
    }
    for (int s = 0; s < kSlotCount; ++s)
        if (curveFit.coef[s]) {
            const auto* b = reinterpret_cast<const unsigned char*>(curveFit.coef[s].get());
            f.slots[s].assign(b, b + curveFit.coefBytes[s]);
        }
    f.done.assign(std::begin(fitDone), std::end(fitDone));
    return f;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSame(const Fitted& a, const Fitted& b) {
    EXPECT_EQ(a.done, b.done);
    EXPECT_EQ(a.values, b.values);
    ASSERT_EQ(a.slots.size(), b.slots.size());
    for (const auto& [slot, bytes] : a.slots) EXPECT_EQ(bytes, b.slots.at(slot)) << "slot " << slot;
    for (const auto& [id, s] : a.stats) {
        const FitStats& t = b.stats.at(id);
        EXPECT_EQ(s.nPoints, t.nPoints) << id;
        EXPECT_TRUE(SameBits(s.sse, t.sse)) << id;
        EXPECT_EQ(s.r2.has_value(), t.r2.has_value()) << id;
        if (s.r2 && t.r2) {
            EXPECT_TRUE(SameBits(*s.r2, *t.r2)) << id;
        }
        ASSERT_EQ(s.stdError.size(), t.stdError.size()) << id;
        for (std::size_t j = 0; j < s.stdError.size(); ++j)
            EXPECT_TRUE(SameBits(s.stdError[j], t.stdError[j])) << id << " " << j;
        EXPECT_EQ(s.residuals.size(), t.residuals.size()) << id;
    }
}

struct LeftOut {
    const char* what;
    std::vector<int> excluded;  // 1-based point numbers
    FitRange range;
};

class FitPoints : public ::testing::TestWithParam<LeftOut> {};

TEST_P(FitPoints, EveryFitEqualsTheFitOfTheDataWithoutThem) {
    const LeftOut& c = GetParam();
    const Data d = Growth();
    Data kept;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        bool out = !c.range.Holds(d.x[i]);
        for (int k : c.excluded) out = out || k == static_cast<int>(i) + 1;
        if (out) continue;
        kept.x.push_back(d.x[i]);
        kept.y.push_back(d.y[i]);
    }
    test::LoadPoints(kept.x, kept.y);
    const Fitted without = FitAll();
    const int keptCount = curveFit.nPoints;

    test::LoadPoints(d.x, d.y);
    for (int k : c.excluded) curveFit.SetExcluded(k - 1, true);
    curveFit.fitRange = c.range;
    ExamineData();
    ASSERT_EQ(curveFit.IncludedCount(), keptCount);
    const Fitted with = FitAll();
    ExpectSame(with, without);
    // The document is whole again: every point, its marks and its own statistics.
    EXPECT_EQ(curveFit.nPoints, 14);
    EXPECT_EQ(curveFit.fitRange, c.range);
    EXPECT_EQ(curveFit.IncludedCount(), keptCount);
    EXPECT_EQ(curveFit.maxX, DATATYPE(7));
    EXPECT_EQ(with.stats.at(500).nPoints, keptCount);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         FitPoints,
                         ::testing::Values(LeftOut{"Excluded", {2, 13}, {}},
                                           LeftOut{"Range", {}, {DATATYPE(1), DATATYPE(6)}},
                                           LeftOut{"OpenUpperEnd", {}, {DATATYPE(1.2), std::nullopt}},
                                           LeftOut{"Both", {2, 5, 13}, {std::nullopt, DATATYPE(6.5)}}),
                         [](const auto& test) { return std::string(test.param.what); });

// Fitscout and Calculate Groups over the document with points left out find what they find over
// the data without them.
TEST(FitPointsSearch, FitscoutAndGroupsTakeTheIncludedPoints) {
    const Data d = Growth();
    Data kept;
    for (std::size_t i = 0; i < d.x.size(); ++i)
        if (i != 1 && i != 12) {
            kept.x.push_back(d.x[i]);
            kept.y.push_back(d.y[i]);
        }
    auto search = [] {
        const int best = Fitscout(5, kFitscoutFamilies, BatchOptions{});
        std::vector<int> ranking;
        for (int i = 0; i < bestfit.InQueue(); ++i) ranking.push_back(bestfit.GiveFit(i));
        std::vector<std::vector<DATATYPE>> coef;
        for (int id : ranking) {
            const CFParam p = ModelParam(id);
            coef.emplace_back(p.coef, p.coef + (p.kind == kKindInterpolation ? 0 : p.nParams));
        }
        return std::tuple{best, ranking, coef};
    };
    test::LoadPoints(kept.x, kept.y);
    const auto without = search();
    test::LoadPoints(d.x, d.y);
    curveFit.SetExcluded(1, true);
    curveFit.SetExcluded(12, true);
    ExamineData();
    EXPECT_EQ(search(), without);

    auto groups = [] {
        HandleCalcAll(kFamLinear | kFamExponential, BatchOptions{});
        return std::vector<uint8_t>(std::begin(fitDone), std::end(fitDone));
    };
    test::LoadPoints(kept.x, kept.y);
    const auto groupsWithout = groups();
    const FitStats statsWithout = ComputeFitStats(500);
    test::LoadPoints(d.x, d.y);
    curveFit.SetExcluded(1, true);
    curveFit.SetExcluded(12, true);
    ExamineData();
    EXPECT_EQ(groups(), groupsWithout);
    EXPECT_TRUE(SameBits(ComputeFitStats(500).sse, statsWithout.sse));
}

// A model the excluded points alone keep from the data applies once they are left out.
TEST(FitPointsExamine, ModelsApplyToTheIncludedPoints) {
    test::LoadPoints({-1, 1, 2, 3, 4}, {1, 2, 3, 4, 5});
    EXPECT_TRUE(commandState.ItemGrayed(514));  // the Hoerl model takes no negative x
    curveFit.SetExcluded(0, true);
    ExamineData();
    EXPECT_FALSE(commandState.ItemGrayed(514));
    EXPECT_EQ(curveFit.minX, DATATYPE(-1));  // the document's own statistics
}

TEST(FitPointsRules, ARuleThatLeavesNoPointIsRefused) {
    test::LoadPoints({1, 2, 3, 4}, {1, 4, 9, 16});
    const std::vector<uint8_t> all(4, 1), some{1, 0, 0, 1};
    struct Case {
        std::vector<uint8_t> marks;
        FitRange range;
        const char* says;  // empty: taken
    } cases[] = {
        {all, {}, "Every point would be excluded"},
        {some, {}, ""},
        {{}, {DATATYPE(5), DATATYPE(9)}, "No point lies in the fit range from 5 to 9"},
        {{}, {std::nullopt, DATATYPE(0.5)}, "No point lies in the fit range from -∞ to 0.5"},
        {some, {DATATYPE(3.5), std::nullopt}, "Every point in the fit range from 3.5 to ∞ is excluded"},
        {{}, {DATATYPE(3), DATATYPE(2)}, "lower end 3 lies above its upper end 2"},
        {{}, {DATATYPE(2), DATATYPE(2)}, ""},
    };
    for (const Case& c : cases) {
        const std::string problem = ExclusionProblem(curveFit, c.marks, c.range);
        if (*c.says)
            EXPECT_THAT(problem, HasSubstr(c.says));
        else
            EXPECT_EQ(problem, "");
    }
}

// Sorting and pruning keep each mark with its point; a new document has none.
TEST(FitPointsMarks, MarksTravelWithTheirPoints) {
    test::LoadPoints({3, 1, 2, 4}, {30, 10, 20, 40});
    curveFit.SetExcluded(0, true);  // the point (3, 30)
    ASSERT_EQ(DataSort(), 0);
    EXPECT_EQ(ExcludedPointNumbers(curveFit), (std::vector<int>{3}));
    EXPECT_EQ(curveFit.y()[2], DATATYPE(30));
    EXPECT_EQ(PointsUsedText(curveFit), "3 of 4 points");
    curveFit.fitRange.hi = DATATYPE(10);
    test::LoadPoints({1, 2}, {3, 4});
    EXPECT_TRUE(ExcludedPointNumbers(curveFit).empty());
    EXPECT_FALSE(curveFit.fitRange.Set());
    EXPECT_EQ(PointsUsedText(curveFit), "2 points");
}

// A project keeps the marks and the range; opened again, its fits take the same points.
TEST(FitPointsProject, ExclusionsAndTheRangeComeBack) {
    const Data d = Growth();
    test::LoadPoints(d.x, d.y);
    curveFit.SetExcluded(1, true);
    curveFit.SetExcluded(12, true);
    curveFit.fitRange.lo = DATATYPE(1);
    ExamineData();
    ASSERT_EQ(HandleAll(curveFit, 528), GraphWindowOutcome::kOpened);
    const FitStats before = ComputeFitStats(528);
    const Project p = CaptureProject();
    EXPECT_EQ(p.excluded, (std::vector<int>{2, 13}));
    ASSERT_TRUE(p.range);
    EXPECT_EQ(p.range->first, 1.0);
    EXPECT_FALSE(p.range->second);

    Project read;
    ASSERT_TRUE(ReadProjectText(WriteProjectText(p), read).ok);
    test::LoadPoints({1, 2}, {3, 4});
    const ProjectOpened opened = OpenProjectDocument(read);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(ExcludedPointNumbers(curveFit), (std::vector<int>{2, 13}));
    EXPECT_EQ(curveFit.fitRange.lo, DATATYPE(1));
    const FitStats after = ComputeFitStats(528);
    EXPECT_EQ(after.nPoints, before.nPoints);
    EXPECT_TRUE(SameBits(after.sse, before.sse));

    // A project that would leave no point is refused, the document as it was.
    Project none = p;
    none.range = std::pair{std::optional<double>(100.0), std::optional<double>()};
    const ProjectOpened refused = OpenProjectDocument(none);
    EXPECT_FALSE(refused.ok);
    EXPECT_THAT(refused.error, HasSubstr("every point"));
    EXPECT_EQ(ExcludedPointNumbers(curveFit), (std::vector<int>{2, 13}));
}

// Sort's Undo and an appending paste keep each point's mark with it.
TEST(FitPointsMarks, UndoAndAppendKeepTheMarks) {
    test::LoadPoints({3, 1, 2}, {30, 10, 20});
    curveFit.SetExcluded(0, true);  // (3, 30)
    curveFit.fitRange.hi = DATATYPE(2.5);
    BeginDataChange();
    ASSERT_EQ(SortData(), 0);
    ASSERT_TRUE(EndDataChange());
    ASSERT_TRUE(UndoDataChange());
    EXPECT_EQ(curveFit.x()[0], DATATYPE(3));
    EXPECT_EQ(ExcludedPointNumbers(curveFit), (std::vector<int>{1}));
    EXPECT_EQ(curveFit.fitRange.hi, DATATYPE(2.5));
    ASSERT_TRUE(ApplyPoints({4}, {40}, true));
    EXPECT_EQ(ExcludedPointNumbers(curveFit), (std::vector<int>{1}));
    EXPECT_EQ(PointsUsedText(curveFit), "2 of 4 points");
}

// A toggle refits the open window's model in place (its residual graph with it), a refused one
// changes nothing, and Undo gives the marks back one change at a time.
TEST(FitPointsDesktop, ToggleRefitsTheOpenWindowsAndUndoes) {
    const Data d = Growth();
    Data kept = d;
    kept.x.erase(kept.x.begin() + 1);
    kept.y.erase(kept.y.begin() + 1);
    test::LoadPoints(kept.x, kept.y);
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    const std::vector<DATATYPE> without(ModelParam(500).coef, ModelParam(500).coef + 2);

    test::LoadPoints(d.x, d.y);
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    const WindowId window = graphQueue.FindModel(500, GraphKind::kCurve);
    ASSERT_EQ(OpenResidualGraph(*graphQueue.Find(window)), 0);
    const std::vector<DATATYPE> all(ModelParam(500).coef, ModelParam(500).coef + 2);
    int notes = 0;
    SetExclusionChangeNotifier([&notes] { ++notes; });

    ASSERT_TRUE(ToggleExclusions({1}));
    EXPECT_EQ(graphQueue.FindModel(500, GraphKind::kCurve), window);
    EXPECT_NE(graphQueue.FindModel(500, GraphKind::kResiduals), 0u);
    EXPECT_EQ(std::vector<DATATYPE>(ModelParam(500).coef, ModelParam(500).coef + 2), without);
    ASSERT_TRUE(SetFitRange({DATATYPE(2), std::nullopt}));
    EXPECT_EQ(notes, 2);

    std::vector<int> every;
    for (int i = 0; i < curveFit.nPoints; ++i) every.push_back(i);
    test::Host().messages.clear();
    EXPECT_FALSE(ToggleExclusions(every));  // point 2 back in, every other out: none in range
    ASSERT_FALSE(test::Host().messages.empty());
    EXPECT_THAT(test::Host().messages.back(), HasSubstr("The fits are unchanged."));
    EXPECT_EQ(ExcludedPointNumbers(curveFit), (std::vector<int>{2}));
    EXPECT_FALSE(SetFitRange({DATATYPE(100), std::nullopt}));

    ASSERT_TRUE(UndoExclusionChange());
    EXPECT_FALSE(curveFit.fitRange.Set());
    ASSERT_TRUE(UndoExclusionChange());
    EXPECT_TRUE(ExcludedPointNumbers(curveFit).empty());
    EXPECT_EQ(std::vector<DATATYPE>(ModelParam(500).coef, ModelParam(500).coef + 2), all);
    EXPECT_FALSE(CanUndoExclusionChange());
    EXPECT_EQ(graphQueue.FindModel(500, GraphKind::kCurve), window);
    SetExclusionChangeNotifier({});
}

// A weighted fit takes the σ of the points left in, each with its own point.
TEST(FitPointsWeighted, TheSigmaOfThePointsLeftInWeighTheFit) {
    const Data d = Growth();
    std::vector<DATATYPE> sigma;
    for (std::size_t i = 0; i < d.x.size(); ++i)
        sigma.push_back(static_cast<DATATYPE>(0.1 + 0.05 * double(i)));
    auto load = [](const Data& data, const std::vector<DATATYPE>& s) {
        test::LoadPoints(data.x, data.y);
        curveFit.sigma.assign(static_cast<std::size_t>(curveFit.capacity), DATATYPE(0));
        std::copy(s.begin(), s.end(), curveFit.sigma.begin());
        ExamineData();
    };
    auto fit = [] {
        std::vector<std::vector<DATATYPE>> coef;
        for (int id : {500, 502, 528}) {
            polyDegree = 3;
            test::Host().beginCommand();
            EXPECT_EQ(HandleAll(curveFit, id), GraphWindowOutcome::kOpened) << id;
            const CFParam p = ModelParam(id);
            coef.emplace_back(p.coef, p.coef + p.nParams + kStatsCount);
        }
        return std::pair{coef, ComputeFitStats(528).sse};
    };
    Data kept;
    std::vector<DATATYPE> keptSigma;
    for (std::size_t i = 0; i < d.x.size(); ++i)
        if (i != 1 && i != 12) {
            kept.x.push_back(d.x[i]);
            kept.y.push_back(d.y[i]);
            keptSigma.push_back(sigma[i]);
        }
    load(kept, keptSigma);
    const auto without = fit();
    load(d, sigma);
    curveFit.SetExcluded(1, true);
    curveFit.SetExcluded(12, true);
    ExamineData();
    const auto with = fit();
    EXPECT_EQ(with.first, without.first);
    EXPECT_TRUE(SameBits(with.second, without.second));
    EXPECT_EQ(curveFit.sigma[12], sigma[12]);  // the document's σ as they were
}

// Points that moved out of the fit range (an edit, Scale/Translate) can leave fewer than two in
// the fits: no model applies, and a model command says why instead of fitting nothing.
TEST(FitPointsRules, FewerThanTwoPointsLeftFitNothing) {
    test::LoadPoints({1, 2, 3, 4, 5}, {1, 2, 3, 4, 5});
    curveFit.fitRange.lo = DATATYPE(4.5);
    ExamineData();
    EXPECT_TRUE(commandState.ItemGrayed(500));
    EXPECT_TRUE(commandState.ItemGrayed(504));
    EXPECT_FALSE(commandState.ItemGrayed(kCmdSort));
    for (int id : {500, 504, 528}) {
        test::Host().beginCommand();
        EXPECT_EQ(HandleAll(curveFit, id), GraphWindowOutcome::kNone) << id;
        EXPECT_FALSE(fitDone[id - kFirstModel]) << id;
    }
    ASSERT_FALSE(test::Host().messages.empty());
    EXPECT_THAT(test::Host().messages.back(),
                HasSubstr("The fits take 1 of 5 points: a fit needs at least 2"));
    EXPECT_EQ(Fitscout(4, kFitscoutFamilies, BatchOptions{}), -1);
}

}  // namespace
}  // namespace velmora
