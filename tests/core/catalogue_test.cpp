/*
 * Checks the catalogue that describes each model: its family, kind, routines, parameter count,
 * name and place for coefficients. ModelParam returns the entry for an id, while GetCurvefitParam
 * fills in a struct whose id is already set. The first tests walk all ids and need no fit; the
 * later ones fit models through HandleAll, because coef and stats point somewhere only while a fit
 * is stored. Some entries also depend on the global polyDegree and on the number of loaded points,
 * so tests that look at those set them beforehand.
 */
#include "core/catalogue.h"
#include "commands/fitdriver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/curvefit.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// The families as the menus group them, a view independent of the catalogue's rows.
struct FamilyCase {
    int family;
    std::set<int> ids;
};
const FamilyCase kFamilies[] = {
    {kFamInterpolation, {503, 510, 511, 513, 520, 521}},
    {kFamLinear, {500, 501}},
    {kFamMiscellaneous, {509, 515, 518, 529, 537}},
    {kFamExponential, {504, 508, 512, 516, 522}},
    {kFamSigmoidal, {517, 528, 530, 531, 532}},
    {kFamGrowth, {506, 507, 538}},
    {kFamPowerLaw, {505, 514, 519, 524, 525, 526, 527}},
    {kFamPolynomial, {502}},
    {kFamUser, {533}},
    {kFamYieldDensity, {523, 534, 535, 536}},
};

TEST(Catalogue, EveryModelHasOneFamilyAndAKindThatMatchesItsRoutines) {
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        const CFParam p = ModelParam(id);
        SCOPED_TRACE(id);
        EXPECT_EQ(p.id, id);
        int memberOf = 0;
        // If two lists held the same id the last would win, so the lists must stay disjoint.
        for (const FamilyCase& f : kFamilies)
            if (f.ids.count(id)) memberOf = f.family;
        EXPECT_EQ(p.family, memberOf);
        // The interpolation models are looked up in kFamilies[0], so that row must stay first in
        // the array.
        const int kind = (id >= 500 && id <= 502)
                             ? kKindDirect
                             : (kFamilies[0].ids.count(id) ? kKindInterpolation : kKindNonlinear);
        EXPECT_EQ(p.kind, kind);
        ASSERT_NE(p.fit, nullptr);
        // Initial guesses exist for the nonlinear models only; every model but the data plot evaluates.
        EXPECT_EQ(p.init != nullptr, kind == kKindNonlinear);
        EXPECT_EQ(p.eval != nullptr, id != 521);
        EXPECT_EQ(p.evalWith != nullptr, id != 521);
        // The user model 533 counts as nonlinear but is not held to the shared preparation
        // routine.
        if (kind == kKindNonlinear && id != 533) {
            EXPECT_EQ(p.fit, &CurveFit::NonlinearPrepareFit);
        }
    }
}

// Every model with coefficients owns its own slots (the splines one per array), and together
// they use every slot of the data set exactly once.
TEST(Catalogue, CoefficientSlotsAreDisjointAndCoverTheDataSet) {
    // Holds the id of the model that took each slot; 0 means free, which works because ids begin
    // far above it.
    std::vector<int> owner(kSlotCount, 0);
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        const CFParam p = ModelParam(id);
        // The data plot and the user model have no slot among the shared ones.
        if (id == 521 || id == 533) {
            EXPECT_EQ(p.coefSlot, nullptr) << id;
            continue;
        }
        ASSERT_GE(p.slot, 0) << id;
        // For a spline nParams counts arrays, not single coefficients: 510 has 4 and so takes four
        // slots in a row, from p.slot to p.slot + 3. Any other model keeps its coefficients in one
        // slot.
        const bool spline = id == 510 || id == 511 || id == 513 || id == 520;
        const int arrays = spline ? p.nParams : 1;
        for (int s = p.slot; s < p.slot + arrays; ++s) {
            // This has to stop the test, since s indexes owner in the next lines.
            ASSERT_LT(s, kSlotCount) << id;
            EXPECT_EQ(owner[static_cast<std::size_t>(s)], 0)
                << "slot " << s << " of " << id << " already used by " << owner[static_cast<std::size_t>(s)];
            owner[static_cast<std::size_t>(s)] = id;
        }
    }
    // The loop above finds slots used twice; this one finds slots that no model claimed.
    for (int s = 0; s < kSlotCount; ++s)
        EXPECT_NE(owner[static_cast<std::size_t>(s)], 0) << "slot " << s << " unused";
}

TEST(Catalogue, NamesAreTheResourceStringsAndUniqueSinceWindowsAreFoundByThem) {
    std::set<std::string> names;
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        const CFParam p = ModelParam(id);
        EXPECT_FALSE(p.name.empty()) << id;
        EXPECT_LT(p.name.size(), 30u) << id;
        // insert reports false in second when the name was already there.
        EXPECT_TRUE(names.insert(p.name).second) << "duplicate name " << p.name;
    }
}

struct EntryCase {
    const char* name;
    int id;
    int polyDegree;
    int nPoints;
    int kind, family, nParams;
    const char* title;  // nullptr: not checked
};
// A polynomial has one parameter more than its degree, so degree 5 gives 6, and a Lagrange
// interpolation has one for each point. The titles cover the ordinal endings: 3 takes "rd", while
// 5 and 12 take "th".
const EntryCase kEntries[] = {
    {"DataPlot", 521, 4, 3, kKindInterpolation, kFamInterpolation, 0, nullptr},
    {"PolynomialDegree3", 502, 3, 3, kKindDirect, kFamPolynomial, 4, "3rd degree Polynomial Fit"},
    {"PolynomialDegree5", 502, 5, 3, kKindDirect, kFamPolynomial, 6, "5th degree Polynomial Fit"},
    {"PolynomialDegree12", 502, 12, 3, kKindDirect, kFamPolynomial, 13, "12th degree Polynomial Fit"},
    {"LagrangeCountsPoints", 503, 4, 7, kKindInterpolation, kFamInterpolation, 7, nullptr},
    {"CubicSplineArrays", 510, 4, 3, kKindInterpolation, kFamInterpolation, 4, nullptr},
    {"Richards", 530, 4, 3, kKindNonlinear, kFamSigmoidal, 4, nullptr},
    {"OutsideTheCatalogue", 600, 4, 3, kKindUnknown, kFamUnknown, 0, nullptr},
    {"BelowTheCatalogue", 499, 4, 3, kKindUnknown, kFamUnknown, 0, nullptr},
};

class CatalogueEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(CatalogueEntry, FillsKindFamilyCountAndName) {
    const EntryCase& c = GetParam();
    // Only the number of points matters here, so they are all the same.
    test::LoadPoints(std::vector<DATATYPE>(static_cast<std::size_t>(c.nPoints), 1),
                     std::vector<DATATYPE>(static_cast<std::size_t>(c.nPoints), 2));
    polyDegree = static_cast<uint8_t>(c.polyDegree);
    CFParam p;
    p.id = static_cast<int16_t>(c.id);
    p.name = "stale";
    p.coef = reinterpret_cast<DATATYPE*>(&p);  // every field but id is overwritten
    GetCurvefitParam(p);
    EXPECT_EQ(p.id, c.id);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.family, c.family);
    EXPECT_EQ(p.nParams, c.nParams);
    EXPECT_EQ(p.coef, nullptr);
    EXPECT_EQ(p.stats, nullptr);
    if (c.title) {
        EXPECT_EQ(p.name, c.title);
    }
    if (c.kind == kKindUnknown) {
        EXPECT_EQ(p.coefSlot, nullptr);
        EXPECT_EQ(p.eval, nullptr);
        EXPECT_EQ(p.evalWith, nullptr);
        EXPECT_EQ(p.init, nullptr);
        EXPECT_EQ(p.fit, nullptr);
    }
    if (c.id == 521) {
        EXPECT_EQ(p.coefSlot, nullptr);
        EXPECT_EQ(p.fit, &CurveFit::DataOnlyFit);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CatalogueEntry, ::testing::ValuesIn(kEntries), [](const auto& row) {
    return std::string(row.param.name);
});

TEST(Catalogue, StatisticsFollowTheCoefficientsOnceAModelIsFitted) {
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {1, 3, 2, 5, 4, 6});
    for (int id : {500, 501, 502}) {
        const CFParam before = ModelParam(id);
        EXPECT_EQ(before.coef, nullptr) << id;
        EXPECT_EQ(before.stats, nullptr) << id;
        ASSERT_NE(before.coefSlot, nullptr);
        // coefSlot names the owning pointer in curveFit and is there before any fit; coef stays
        // null until one is stored.
        EXPECT_EQ(before.coefSlot, &curveFit.coef[before.slot]);
    }
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    ASSERT_EQ(HandleAll(curveFit, 502), GraphWindowOutcome::kOpened);
    const CFParam lin = ModelParam(500);
    ASSERT_NE(lin.coef, nullptr);
    EXPECT_EQ(lin.coef, curveFit.coef[kSlot500].get());
    // A line has two coefficients, so its statistics begin at index 2 of the same array. The
    // polynomial instead reserves room for a fixed number of coefficients.
    EXPECT_EQ(lin.stats, lin.coef + 2);
    const CFParam poly = ModelParam(502);
    EXPECT_EQ(poly.stats, poly.coef + kPolyCoefRoom);  // whatever the degree
    // Fitting its neighbours must not make an unfitted model look fitted.
    EXPECT_EQ(ModelParam(501).coef, nullptr);
}

// A negative id asks for the preview of the model with that number. The entry takes its
// evaluation, guesses, parameter count and name from 504 but its kind, family and fit routine from
// the data plot. With no slot and no statistics it does not point at what a real fit of 504 has
// stored.
TEST(Catalogue, PreviewEntryDrawsModelMOverTheTrialVectorLikeDataOnly) {
    const CFParam m = ModelParam(504);
    CFParam p;
    p.id = -504;
    GetCurvefitParam(p);
    EXPECT_EQ(p.id, -504);
    EXPECT_EQ(p.kind, kKindInterpolation);
    EXPECT_EQ(p.family, kFamInterpolation);
    EXPECT_EQ(p.fit, &CurveFit::DataOnlyFit);
    EXPECT_EQ(p.stats, nullptr);
    EXPECT_EQ(p.coefSlot, nullptr);
    EXPECT_EQ(p.eval, m.eval);
    EXPECT_EQ(p.evalWith, m.evalWith);
    EXPECT_EQ(p.init, m.init);
    EXPECT_EQ(p.nParams, m.nParams);
    EXPECT_EQ(p.name, m.name);
}

// Preferences may set polyDegree while a polynomial is fitted: the entry keeps describing the
// fit that is stored, so the curve, the parameter count and the statistics stay those of the fit.
TEST(Catalogue, FittedPolynomialKeepsItsDegreeWhenPolyDegreeChanges) {
    test::LoadPoints({-2, -1.5f, -1, -0.5f, 0, 0.5f, 1, 1.5f, 2}, {3, 1, -0.5f, 0.25f, 1, 2.5f, 1.5f, -1, 2});
    polyDegree = 4;
    ASSERT_EQ(HandleAll(curveFit, 502), GraphWindowOutcome::kOpened);
    const CFParam fitted = ModelParam(502);
    const DATATYPE atPoint = fitted.eval(DATATYPE(1.25));
    const DATATYPE S = fitted.stats[0];

    polyDegree = 6;
    // Cells beyond the fitted coefficients must not enter the curve.
    fitted.coef[5] = 1000;
    fitted.coef[6] = 1000;
    const CFParam now = ModelParam(502);
    // Four plus one, from the stored fit; following polyDegree would give 7.
    EXPECT_EQ(now.nParams, 5);
    EXPECT_EQ(now.name, "4th degree Polynomial Fit");
    EXPECT_EQ(now.eval(DATATYPE(1.25)), atPoint);
    // Computing the statistics anew must also use the stored degree, so S comes out the same to
    // the last bit.
    curveFit.CalcStat(502);
    EXPECT_EQ(now.stats[0], S);

    // Once the fits are reset the entry describes the degree that will be fitted next.
    ResetFlags();
    EXPECT_EQ(ModelParam(502).nParams, 7);
}

}  // namespace
}  // namespace velmora
