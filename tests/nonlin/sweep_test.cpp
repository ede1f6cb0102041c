// The solver's sweeps tested once at their end against every evaluation tested: every model, on
// data where the fits converge, diverge and fault, both derivative methods and the exact
// derivatives (where the stationarity test's pass also forms the next normal system), bit for bit
// the same parameters, iterations, S and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "errors/error.h"
#include "errors/scopeguard.h"
#include "nonlin/modelderivs.h"
#include "nonlin/optimize.h"
#include "support/fixture.h"

namespace velmora {
namespace {

int Quiet(MARQLEVDATA*, unsigned char) {
    return 0;
}

// Everything a MARQLEV run leaves: its code (or the thrown error's), the parameters, the
// iteration and S as bits.
struct Outcome {
    int code = 0;
    bool threw = false;
    int16_t iteration = 0;
    std::vector<DATATYPE> params;
    DATATYPE stdError = 0;
    std::string detail;  // the error's detail and throw site
    bool operator==(const Outcome& o) const {
        return code == o.code && threw == o.threw && iteration == o.iteration && detail == o.detail &&
               std::memcmp(params.data(), o.params.data(), params.size() * sizeof(DATATYPE)) == 0 &&
               std::memcmp(&stdError, &o.stdError, sizeof stdError) == 0;
    }
};

// once: the sweeps tested once at their end; chunks > 1: the normal system in that many chunks
// of points on as many threads.
// Weighted and with the first parameter held: the σ of each point and the fixed mask, when set.
std::vector<DATATYPE> sigmas;
uint8_t fixedFirst[4] = {1, 0, 0, 0};
bool weighted = false;
bool exact = false;  // the models' exact derivatives

Outcome Solve(const CFParam& p, const std::vector<DATATYPE>& guesses, int quick, bool once, int chunks = 1) {
    SolverOptions options;
    options.sweepsTestedOnce = once;
    options.chunkedSweepPoints = 1;
    options.chunkThreads = chunks;
    Outcome o;
    o.params.assign(static_cast<std::size_t>(p.nParams), 0);
    std::vector<DATATYPE> g = guesses;
    MARQLEVDATA d;
    d.nParams = p.nParams;
    d.params = o.params.data();
    d.guesses = g.data();
    d.model = p.evalWith;
    d.tolerance = static_cast<DATATYPE>(1e-6);
    d.quickDerivatives = static_cast<int16_t>(quick);
    d.maxIterations = 40;
    d.maxDiverge = 6;
    d.nPoints = curveFit.nPoints;
    d.x = curveFit.x();
    d.y = curveFit.y();
    d.callback = Quiet;
    if (exact) {
        d.gradient = ModelGradient(p.evalWith);
        d.sweptGradient = SweptModelGradient(p.evalWith);
    }
    if (weighted) {
        d.sigma = sigmas.data();
        d.fixed = fixedFirst;
    }
    try {
        o.code = MARQLEV(&d, options);
    } catch (const ErrorInfo& e) {
        o.threw = true;
        o.code = e.code;
        o.detail = std::string(e.detail) + "@" + e.where.file_name() + ":" + std::to_string(e.where.line());
    }
    o.iteration = d.iteration;
    o.stdError = d.stdError;
    return o;
}

struct DataSet {
    const char* name;
    std::vector<DATATYPE> x, y;
};

std::vector<DataSet> DataSets() {
    std::vector<DataSet> sets;
    DataSet logistic{"logistic", {}, {}}, zero{"zero abscissa", {}, {}},
        negative{"negative abscissae", {}, {}}, steep{"steep", {}, {}},
        order{"overflow before a pole", {}, {}};
    // c/x/x overflows at the third point, 1/x divides by zero at the fourth: the first fault in
    // point order is the overflow, though the status holds both once the sweep has passed.
    const double tiny = sizeof(DATATYPE) == sizeof(float) ? 1e-30 : 1e-200;
    order.x = {1, 2, static_cast<DATATYPE>(tiny), 0, 3, 4, 5, 6, 7, 8};
    order.y = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int i = 0; i < 40; ++i) {
        const double x = 0.25 * i + 0.1;
        logistic.x.push_back(static_cast<DATATYPE>(x));
        logistic.y.push_back(
            static_cast<DATATYPE>(5 / (1 + 20 * std::exp(-1.1 * x)) + 0.03 * std::sin(7 * x)));
        zero.x.push_back(static_cast<DATATYPE>(i - 5));  // 1/x, ln x and x^b fault at 0 and below
        zero.y.push_back(static_cast<DATATYPE>(2 + 0.5 * i + 0.1 * std::cos(3.0 * i)));
        negative.x.push_back(static_cast<DATATYPE>(-1 - 0.5 * i));
        negative.y.push_back(static_cast<DATATYPE>(1 + 0.01 * i * i));
        steep.x.push_back(static_cast<DATATYPE>(1 + i));
        steep.y.push_back(static_cast<DATATYPE>(std::exp(0.9 * (1 + i))));  // near the float range
    }
    sets.push_back(logistic);
    // An odd count: the normal system's sweep takes the points in pairs, and one is left over.
    DataSet odd{
        "odd count", {logistic.x.begin(), logistic.x.end() - 1}, {logistic.y.begin(), logistic.y.end() - 1}};
    sets.push_back(odd);
    sets.push_back(zero);
    sets.push_back(negative);
    sets.push_back(steep);
    sets.push_back(order);
    return sets;
}

TEST(Sweeps, TestedOnceGiveEveryModelsRunsBitForBit) {
    int faults = 0, runs = 0;
    for (const DataSet& set : DataSets()) {
        test::LoadPoints(set.x, set.y);
        sigmas.clear();
        for (std::size_t i = 0; i < set.x.size(); ++i)
            sigmas.push_back(static_cast<DATATYPE>(0.5 + 0.1 * (i % 7)));
        for (int id = kFirstModel; id <= kLastModel; ++id) {
            const CFParam p = ModelParam(id);
            if (p.kind != kKindNonlinear || id == 533) continue;
            ASSERT_NE(SweepModel(p.evalWith), nullptr) << p.name;
            // The model's own guesses where it finds them, plain ones otherwise.
            std::vector<DATATYPE> guesses(static_cast<std::size_t>(p.nParams), DATATYPE(1));
            try {
                p.init(guesses.data());
            } catch (const ErrorInfo&) {
                guesses.assign(guesses.size(), DATATYPE(0.5));
            }
            for (int quick = 0; quick <= 4; ++quick) {
                // 2 and 4: weighted, the first parameter held (2: bit 0 clear, extrapolated
                // derivatives); 3 and 4: exact derivatives.
                weighted = quick == 2 || quick == 4;
                exact = quick >= 3;
                const Outcome stepwise = Solve(p, guesses, quick, false);
                const Outcome once = Solve(p, guesses, quick, true);
                EXPECT_TRUE(once == stepwise) << set.name << ", " << p.name << ", quick " << quick
                                              << ": code " << once.code << " against " << stepwise.code;
                // The normal system in chunks of points on three threads.
                const Outcome chunked = Solve(p, guesses, quick, true, 3);
                EXPECT_TRUE(chunked == stepwise)
                    << set.name << ", " << p.name << ", quick " << quick << ", chunked: code " << chunked.code
                    << " against " << stepwise.code;
                faults += stepwise.threw;
                ++runs;
            }
        }
    }
    weighted = false;
    exact = false;
    // The table reaches the re-run: some fits fault on the way.
    EXPECT_GT(faults, 4);
    EXPECT_LT(faults, runs);
}

}  // namespace
}  // namespace velmora
