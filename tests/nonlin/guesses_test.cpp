// Initial guesses: each routine on noise-free data made from its model with chosen parameters, the
// exact fits through chosen points, and data the routines cannot work on.
#include "nonlin/guesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/curvefit.h"
#include "errors/error.h"
#include "support/fixture.h"
#include "support/modelformulas.h"

namespace velmora {
namespace {

using L = long double;
using namespace test::formulas;
using Init = void (*)(DATATYPE*);
using Model = L (*)(const L* p, L x);

std::vector<L> Range(L first, L last, L step) {
    std::vector<L> v;
    for (int i = 0; first + i * step <= last + step / 1000; ++i) v.push_back(first + i * step);
    return v;
}

// Loads y = model(p, x) at the given x.
void LoadModel(Model model, const std::vector<L>& p, const std::vector<L>& xs) {
    std::vector<DATATYPE> x, y;
    for (L v : xs) {
        x.push_back(static_cast<DATATYPE>(v));
        y.push_back(static_cast<DATATYPE>(model(p.data(), static_cast<DATATYPE>(v))));
    }
    test::LoadPoints(x, y);
}

const L kPi = 3.14159265358979323846L;

struct GuessCase {
    const char* name;
    Init init;
    Model model;
    std::vector<L> params;
    std::vector<L> xs;
    // |guess - param| <= tol·max(1, |param|), one tolerance per parameter.
    std::vector<double> tol;
};

// Exact methods (linearised fits, fits through points) give the parameters back up to rounding;
// scans that pass through the chosen value come as close as the grid's rounding allows. Rows whose
// method gives only a rough start say so. Tolerances are the float build's; below kRoughTol they
// shrink by kDoubleScale in the double build.
constexpr double kRoughTol = 0.01;
constexpr double kDoubleScale = 1e-6;

const GuessCase kGuessCases[] = {
    {"Exponential", CurveFit::ExponentialInit, Exponential, {2, 0.5}, Range(1, 5, 1), {1e-4, 1e-4}},
    {"Power", CurveFit::PowerInit, Power, {1.5, 0.7}, Range(1, 6, 1), {1e-4, 1e-4}},
    {"Satgrow", CurveFit::SatgrowInit, Satgrow, {2, 3}, Range(1, 6, 1), {1e-3, 1e-3}},
    // Rough: a is the largest y, 98% of a when b·(maxX - minX) = 4.
    {"ExpAssocRough", CurveFit::ExpAssocInit, ExpAssoc, {5, 0.4}, Range(0, 10, 1), {0.1, 1e-6}},
    {"RecipLog", CurveFit::RecipLogInit, RecipLog, {0.5, 0.3}, Range(1, 6, 1), {1e-4, 1e-4}},
    {"HeatCap", CurveFit::HeatCapInit, HeatCap, {1.2, 0.8, 4}, Range(1, 6, 1), {1e-4, 1e-4, 1e-4}},
    {"Log", CurveFit::LogInit, Log, {3, 2}, Range(1, 6, 1), {1e-5, 1e-5}},
    {"Hoerl", CurveFit::HoerlInit, Hoerl, {2, 1.1, 0.6}, Range(1, 6, 1), {1e-3, 1e-3, 1e-3}},
    {"Gauss", CurveFit::GaussInit, Gauss, {5, 2.385, 1.3}, Range(0, 5, 0.5), {1e-3, 1e-3, 1e-3}},
    {"GaussCentred", CurveFit::GaussInit, Gauss, {5, 0, 1.3}, Range(-3, 3, 0.5), {1e-3, 1e-3, 1e-3}},
    {"VapPres", CurveFit::VapPresInit, VapPres, {1, -2, 0.5}, Range(1, 6, 1), {1e-3, 1e-3, 1e-3}},
    // r = exp(-c) = 0.4 is a grid value.
    {"Gomp", CurveFit::GompInit, Gomp, {10, 1.5, 0.91629073187415507L}, Range(0, 10, 1), {1e-3, 1e-3, 1e-3}},
    {"Hyper", CurveFit::HyperInit, Hyper, {2, 3}, Range(1, 6, 1), {1e-4, 1e-4}},
    {"Root", CurveFit::RootInit, Root, {2, 8}, Range(1, 6, 1), {1e-4, 1e-4}},
    {"ModExp", CurveFit::ModExpInit, ModExp, {2, 0.7}, Range(1, 6, 1), {1e-4, 1e-4}},
    {"RecipLine", CurveFit::RecipLineInit, RecipLine, {0.4, 1.5}, Range(0, 5, 1), {1e-4, 1e-4}},
    {"ModPower", CurveFit::ModPowerInit, ModPower, {3, 1.2}, Range(0, 5, 1), {1e-4, 1e-4}},
    {"Geom", CurveFit::GeomInit, Geom, {1.5, 0.3}, Range(1, 5, 1), {1e-4, 1e-4}},
    {"ModGeom", CurveFit::ModGeomInit, ModGeom, {1.5, 2}, Range(1, 6, 1), {1e-3, 1e-3}},
    {"ModHoerl", CurveFit::ModHoerlInit, ModHoerl, {2, 1.5, 0.7}, Range(1, 6, 1), {1e-3, 1e-3, 1e-3}},
    // r = exp(-c) = 0.5 is a grid value.
    {"Logistic",
     CurveFit::LogisticInit,
     Logistic,
     {10, 5, 0.69314718055994531L},
     Range(0, 10, 1),
     {1e-3, 1e-3, 1e-3}},
    // c = 4·(π/2)/(maxX - minX) is a grid frequency; the phases lie in every quadrant.
    {"SinePhase1",
     CurveFit::SineInit,
     Sine,
     {1, 2, kPi / 5, 0.7},
     Range(0, 10, 0.5),
     {1e-3, 1e-3, 1e-5, 1e-3}},
    {"SinePhase2",
     CurveFit::SineInit,
     Sine,
     {1, 2, kPi / 5, 2.5},
     Range(0, 10, 0.5),
     {1e-3, 1e-3, 1e-5, 1e-3}},
    {"SinePhase3",
     CurveFit::SineInit,
     Sine,
     {1, 2, kPi / 5, -2.5},
     Range(0, 10, 0.5),
     {1e-3, 1e-3, 1e-5, 1e-3}},
    {"SinePhase4",
     CurveFit::SineInit,
     Sine,
     {-3, 0.5, kPi / 5, -0.7},
     Range(0, 10, 0.5),
     {1e-3, 1e-3, 1e-5, 1e-3}},
    // Rough: d from the value at the inflection, b and c from minY at x = 0 and the inflection
    // placed at meanX.
    {"RichardsRough",
     CurveFit::RichardsInit,
     Richards,
     {10, 3, 1, 1},
     Range(0, 6, 0.25),
     {0.1, 0.3, 0.3, 0.3}},
    // Rough: a = minY is exact at x = 0 and b, d match by choice, but c is only the largest y.
    {"MMFRough", CurveFit::MMFInit, MMF, {1, 5, 10, 0.5}, Range(0, 50, 2), {1e-6, 1e-6, 0.5, 1e-6}},
    // Rough: a is 1.1·maxY by construction and b is tried at four fractions of it.
    {"WeibullRough",
     CurveFit::WeibullInit,
     Weibull,
     {10, 8, 0.3, 1.2},
     Range(0.5, 10, 0.5),
     {0.15, 0.4, 0.5, 0.5}},
    {"RecipQuad", CurveFit::RecipQuadInit, RecipQuad, {0.5, 0.2, 0.1}, Range(0, 5, 0.5), {1e-3, 1e-3, 1e-3}},
    // c = 0.4 is a grid value.
    {"Bleas", CurveFit::BleasInit, Bleas, {1, 0.5, 0.4}, Range(0, 7, 1), {1e-3, 1e-3, 1e-5}},
    // c = 0.5 is a grid value.
    {"Harris", CurveFit::HarrisInit, Harris, {1, 2, 0.5}, Range(1, 8, 1), {1e-3, 1e-3, 1e-5}},
    {"Rational", CurveFit::RationalInit, Rational, {1, 1, 0, 0}, Range(0, 4, 1), {0, 0, 0, 0}},
    // Rough: a is the largest y, b half the y range, c = 4/(maxX - minX).
    {"ExpAssoc3Rough", CurveFit::ExpAssoc3Init, ExpAssoc3, {2, 1, 0.4}, Range(0, 10, 1), {0.05, 0.05, 1e-6}},
};

void PrintTo(const GuessCase& c, std::ostream* os) {
    *os << c.name;
}

class GuessFromModelData : public ::testing::TestWithParam<GuessCase> {};

TEST_P(GuessFromModelData, ComesNearTheChosenParameters) {
    const GuessCase& c = GetParam();
    LoadModel(c.model, c.params, c.xs);
    DATATYPE p[4] = {-99, -99, -99, -99};
    c.init(p);
    for (std::size_t i = 0; i < c.params.size(); ++i) {
        const double want = static_cast<double>(c.params[i]);
        const double tol = c.tol[i] < kRoughTol && !GetPrecision() ? c.tol[i] * kDoubleScale : c.tol[i];
        EXPECT_NEAR(p[i], want, tol * std::max(1.0, std::fabs(want))) << "parameter " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Routines,
                         GuessFromModelData,
                         ::testing::ValuesIn(kGuessCases),
                         [](const ::testing::TestParamInfo<GuessCase>& row) {
                             return std::string(row.param.name);
                         });

// The exact fits use the first point, the point N/2 and the last point only: the others may lie
// anywhere.
TEST(ExactFitGuesses, UseOnlyTheirChosenPoints) {
    const std::vector<DATATYPE> x = {1, 2, 3, 4, 5};
    const L lp[] = {3, 2}, rp[] = {0.5, 0.3}, hp[] = {1.2, 0.8, 4};
    auto ys = [&](Model m, const L* p) {
        std::vector<DATATYPE> y;
        for (DATATYPE v : x) y.push_back(static_cast<DATATYPE>(m(p, v)));
        return y;
    };
    DATATYPE p[3];

    std::vector<DATATYPE> y = ys(Log, lp);
    y[1] = 40, y[3] = -7;
    test::LoadPoints(x, y);
    CurveFit::LogInit(p);
    EXPECT_NEAR(p[0], 3, 1e-5);
    EXPECT_NEAR(p[1], 2, 1e-5);

    y = ys(RecipLog, rp);
    y[2] = 9;
    test::LoadPoints(x, y);
    CurveFit::RecipLogInit(p);
    EXPECT_NEAR(p[0], 0.5, 1e-5);
    EXPECT_NEAR(p[1], 0.3, 1e-5);

    y = ys(HeatCap, hp);  // N/2 = 2: the points 0, 2 and 4
    y[1] = 100, y[3] = -100;
    test::LoadPoints(x, y);
    CurveFit::HeatCapInit(p);
    EXPECT_NEAR(p[0], 1.2, 1e-4);
    EXPECT_NEAR(p[1], 0.8, 1e-4);
    EXPECT_NEAR(p[2], 4, 1e-4);
}

struct RoutineRow {
    const char* name;
    Init init;
};

const RoutineRow kAllRoutines[] = {
    {"Exponential", CurveFit::ExponentialInit},
    {"Power", CurveFit::PowerInit},
    {"Satgrow", CurveFit::SatgrowInit},
    {"ExpAssoc", CurveFit::ExpAssocInit},
    {"RecipLog", CurveFit::RecipLogInit},
    {"HeatCap", CurveFit::HeatCapInit},
    {"Log", CurveFit::LogInit},
    {"Hoerl", CurveFit::HoerlInit},
    {"Gauss", CurveFit::GaussInit},
    {"VapPres", CurveFit::VapPresInit},
    {"Gomp", CurveFit::GompInit},
    {"Hyper", CurveFit::HyperInit},
    {"Root", CurveFit::RootInit},
    {"ModExp", CurveFit::ModExpInit},
    {"RecipLine", CurveFit::RecipLineInit},
    {"ModPower", CurveFit::ModPowerInit},
    {"Geom", CurveFit::GeomInit},
    {"ModGeom", CurveFit::ModGeomInit},
    {"ModHoerl", CurveFit::ModHoerlInit},
    {"Logistic", CurveFit::LogisticInit},
    {"Sine", CurveFit::SineInit},
    {"Richards", CurveFit::RichardsInit},
    {"MMF", CurveFit::MMFInit},
    {"Weibull", CurveFit::WeibullInit},
    {"RecipQuad", CurveFit::RecipQuadInit},
    {"Bleas", CurveFit::BleasInit},
    {"Harris", CurveFit::HarrisInit},
    {"Rational", CurveFit::RationalInit},
    {"ExpAssoc3", CurveFit::ExpAssoc3Init},
};

// Runs init on a vector of sentinels; returns the error code, or -1 when it returned.
int Attempt(Init init, DATATYPE* p) {
    std::fill(p, p + 4, static_cast<DATATYPE>(-77));
    try {
        init(p);
    } catch (const ErrorInfo& e) {
        return e.code;
    }
    return -1;
}

struct BadData {
    const char* name;
    std::vector<DATATYPE> x, y;
};

const BadData kBadData[] = {
    {"AllXEqual", {0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, {1, 2, 3, 4, 5}},
    {"AllXEqualMany", std::vector<DATATYPE>(200, 2.385f), std::vector<DATATYPE>(200, 1.5f)},
    {"TwoPoints", {1, 2}, {2, 3}},
    {"OnePoint", {1.5f}, {2.5f}},
    {"ThreePointsTwoX", {1, 1, 2}, {1, 2, 3}},
    {"ZeroY", {1, 2, 3, 4}, {1, 0, 2, 3}},
    {"ZeroX", {0, 1, 2, 3}, {1, 2, 3, 4}},
    {"NegativeX", {-2, -1, 1, 2}, {1, 2, 3, 4}},
    {"NegativeY", {1, 2, 3, 4}, {-1, -2, -3, -4}},
    {"ConstantY", {1, 2, 3, 4}, {2, 2, 2, 2}},
    {"HugeX", {-90, -30, 30, 90}, {1, 2, 3, 4}},
    // maxY - minY is one ulp: a tenth of it no longer moves a value near maxY.
    {"OneUlpOfY", {1, 2, 3, 4}, {1e6f, std::nextafter(DATATYPE(1e6f), DATATYPE(0)), 1e6f, 1e6f}},
};

// Whatever the data, a routine either throws an ErrorInfo and leaves the vector alone, or writes
// finite guesses: no crash, no hang, no NaN.
TEST(GuessesOnBadData, ThrowOrGiveFiniteGuesses) {
    for (const BadData& d : kBadData) {
        test::LoadPoints(d.x, d.y);
        for (const RoutineRow& r : kAllRoutines) {
            DATATYPE p[4];
            const int code = Attempt(r.init, p);
            for (int i = 0; i < 4; ++i) {
                if (code >= 0)
                    EXPECT_EQ(p[i], -77) << d.name << " " << r.name << " changed p[" << i << "]";
                else
                    EXPECT_TRUE(std::isfinite(p[i])) << d.name << " " << r.name << " p[" << i << "]";
            }
        }
    }
}

// Fewer distinct x values than the linearised system has unknowns: a division by zero, except
// for the exponential guess, whose solver failure falls back to a = b = 1.
TEST(GuessesOnBadData, SingularSystemsAreDivisionByZero) {
    const std::vector<std::string> twoUnknowns = {"Power",
                                                  "Satgrow",
                                                  "RecipLog",
                                                  "Log",
                                                  "Gomp",
                                                  "Hyper",
                                                  "Root",
                                                  "ModExp",
                                                  "RecipLine",
                                                  "ModPower",
                                                  "Geom",
                                                  "ModGeom",
                                                  "Logistic",
                                                  "Weibull",
                                                  "Bleas",
                                                  "Harris",
                                                  "ExpAssoc",
                                                  "ExpAssoc3"};
    const std::vector<std::string> threeUnknowns = {
        "HeatCap", "Hoerl", "Gauss", "VapPres", "ModHoerl", "RecipQuad", "Sine"};
    auto row = [](const std::string& name) {
        for (const RoutineRow& r : kAllRoutines)
            if (name == r.name) return r.init;
        return Init{};
    };
    DATATYPE p[4];
    for (const char* data : {"AllXEqual", "AllXEqualMany"}) {
        for (const BadData& d : kBadData)
            if (std::string(d.name) == data) test::LoadPoints(d.x, d.y);
        for (const auto& n : twoUnknowns) EXPECT_EQ(Attempt(row(n), p), kErrDivideByZero) << data << " " << n;
        for (const auto& n : threeUnknowns)
            EXPECT_EQ(Attempt(row(n), p), kErrDivideByZero) << data << " " << n;
        EXPECT_EQ(Attempt(CurveFit::ExponentialInit, p), -1);
        EXPECT_EQ(p[0], 1);
        EXPECT_EQ(p[1], 1);
    }
    test::LoadPoints({1, 2}, {2, 3});
    for (const auto& n : threeUnknowns) EXPECT_EQ(Attempt(row(n), p), kErrDivideByZero) << "two points " << n;
    test::LoadPoints({1, 1, 2}, {1, 2, 3});
    for (const auto& n : threeUnknowns) EXPECT_EQ(Attempt(row(n), p), kErrDivideByZero) << "two x " << n;
}

// A zero y makes every routine that takes ln y or log10 y of all points fail at the logarithm; the
// logistic and Gompertz systems skip the point, but the Gompertz criterion takes ln y of it too.
TEST(GuessesOnBadData, ZeroYFailsEveryLogarithmOfY) {
    test::LoadPoints({1, 2, 3, 4, 5}, {2, 0, 3, 4, 5});
    const Init logOfY[] = {CurveFit::ExponentialInit,
                           CurveFit::PowerInit,
                           CurveFit::HoerlInit,
                           CurveFit::GaussInit,
                           CurveFit::VapPresInit,
                           CurveFit::RootInit,
                           CurveFit::ModExpInit,
                           CurveFit::ModPowerInit,
                           CurveFit::GeomInit,
                           CurveFit::ModGeomInit,
                           CurveFit::ModHoerlInit,
                           CurveFit::GompInit};
    DATATYPE p[4];
    for (Init init : logOfY) EXPECT_EQ(Attempt(init, p), kErrSingularity);
    EXPECT_EQ(Attempt(CurveFit::LogisticInit, p), -1);
}

TEST(GaussGuess, RisingParabolaFailsAtTheSquareRoot) {
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 6; ++i) {
        x.push_back(static_cast<DATATYPE>(i * 0.5));
        y.push_back(static_cast<DATATYPE>(std::exp(0.3 * i * 0.5 * i * 0.5)));
    }
    test::LoadPoints(x, y);
    DATATYPE p[4];
    EXPECT_EQ(Attempt(CurveFit::GaussInit, p), kErrDomain);
}

// The r grid runs from 0.1 to about 0.95 and never reaches 1: a curve with r = exp(-c) close to 1
// gets the last grid value.
TEST(ScanGuesses, LogisticAndGompertzGridEndsBelowOne) {
    DATATYPE last = static_cast<DATATYPE>(0.1);
    for (int i = 0; i < 17; ++i) last = static_cast<DATATYPE>(Extended(last) + Extended(0.05));
    const double cLast = -std::log(static_cast<double>(last));
    ASSERT_GT(cLast, 0.05);

    const L lp[] = {10, 5, 0.01L}, gp[] = {10, 1.5, 0.01L};
    DATATYPE p[4];
    LoadModel(Logistic, {lp, lp + 3}, Range(0, 10, 1));
    CurveFit::LogisticInit(p);
    EXPECT_NEAR(p[2], cLast, 1e-6);
    LoadModel(Gomp, {gp, gp + 3}, Range(0, 10, 1));
    CurveFit::GompInit(p);
    EXPECT_NEAR(p[2], cLast, 1e-6);
}

TEST(RichardsGuess, FlatDataHaveNoGuessAndKeepTheVector) {
    test::LoadPoints({1, 2, 3, 4}, {2, 2, 2, 2});
    DATATYPE p[4];
    EXPECT_EQ(Attempt(CurveFit::RichardsInit, p), kErrInvalid);
    for (DATATYPE v : p) EXPECT_EQ(v, -77);
}

// Reciprocal: x/y and 1/y each formed in Extended and rounded once where they are summed.
TEST(ReciprocalGuess, FloatOnlyTermsAreFormedInExtendedPrecision) {
    VELMORA_FLOAT_ONLY();
    test::LoadPoints({1, 2, 3}, {2.5f, 3.7f, 2.3f});
    DATATYPE p[4];
    ASSERT_EQ(Attempt(CurveFit::RecipLineInit, p), -1);
    EXPECT_NEAR(p[0], 0.0173912887, 2e-9);
    EXPECT_NEAR(p[1], 0.333568364, 2e-8);
}

// Richards: the inflection function is one expression rounded once, so it does not go flat for
// large d; a grid value that faults after a good one leaves the good one as the guess.
TEST(RichardsGuess, SmallNoisyDataHaveAGuessFromWhichTheFitConverges) {
    test::LoadPoints({1, 2, 3, 4, 5}, {7.6f, 7.9f, 8.1f, 8.2f, 9.2f});
    DATATYPE p[4];
    ASSERT_EQ(Attempt(CurveFit::RichardsInit, p), -1);
    for (DATATYPE v : p) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(p[0], DATATYPE(9.2f));
}

TEST(RichardsGuess, MinFuncComparesTheTargetWithTheInflectionValue) {
    DATATYPE q[2] = {3, 10};
    EXPECT_NEAR(RichardsMinFunc(q, 1), 3 - 10 * 0.5, 1e-6);  // (1 + 1)^-1
    EXPECT_NEAR(RichardsMinFunc(q, 3), 3 - 10 * std::pow(4.0, -1.0 / 3), 1e-5);
}

}  // namespace
}  // namespace velmora
