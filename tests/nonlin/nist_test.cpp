// The NIST StRD nonlinear problems with one predictor (26 of the 27, each file as NIST
// distributes it), fitted by MARQLEV as user models from both certified starts: the count of fits
// whose every parameter has at least 4 correct digits (log relative error against the certified
// value), at a tolerance of 1e-12 and at the default, with the exact derivatives the shipped
// build takes by default. The shipped build only: the certified values
// carry more digits than float holds. The misses are printed with how they ended; bench/nist_strd.sh
// gives the whole table through velmora-cli.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/curvefit.h"
#include "errors/error.h"
#include "nonlin/modelderivs.h"
#include "nonlin/optimize.h"
#include "support/fixture.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

// name, user model (parameters a, b, c, ... for b1, b2, b3, ...)
struct Problem {
    const char* name;
    const char* model;
};
const Problem kProblems[] = {
    {"Misra1a", "a*(1-exp(-b*x))"},
    {"Chwirut2", "exp(-a*x)/(b+c*x)"},
    {"Chwirut1", "exp(-a*x)/(b+c*x)"},
    {"Lanczos3", "a*exp(-b*x)+c*exp(-d*x)+e*exp(-f*x)"},
    {"Gauss1", "a*exp(-b*x)+c*exp(-((x-d)^2)/e^2)+f*exp(-((x-g)^2)/h^2)"},
    {"Gauss2", "a*exp(-b*x)+c*exp(-((x-d)^2)/e^2)+f*exp(-((x-g)^2)/h^2)"},
    {"DanWood", "a*x^b"},
    {"Misra1b", "a*(1-(1+b*x/2)^(-2))"},
    {"Kirby2", "(a+b*x+c*x^2)/(1+d*x+e*x^2)"},
    {"Hahn1", "(a+b*x+c*x^2+d*x^3)/(1+e*x+f*x^2+g*x^3)"},
    {"MGH17", "a+b*exp(-x*d)+c*exp(-x*e)"},
    {"Lanczos1", "a*exp(-b*x)+c*exp(-d*x)+e*exp(-f*x)"},
    {"Lanczos2", "a*exp(-b*x)+c*exp(-d*x)+e*exp(-f*x)"},
    {"Gauss3", "a*exp(-b*x)+c*exp(-((x-d)^2)/e^2)+f*exp(-((x-g)^2)/h^2)"},
    {"Misra1c", "a*(1-(1+2*b*x)^(-0.5))"},
    {"Misra1d", "a*b*x*((1+b*x)^(-1))"},
    {"Roszman1", "a-b*x-atan(c/(x-d))/pi"},
    {"ENSO",
     "a+b*cos(2*pi*x/12)+c*sin(2*pi*x/12)+e*cos(2*pi*x/d)+f*sin(2*pi*x/d)+h*cos(2*pi*x/g)+i*sin(2*pi*x/g)"},
    {"MGH09", "a*(x^2+x*b)/(x^2+x*c+d)"},
    {"Thurber", "(a+b*x+c*x^2+d*x^3)/(1+e*x+f*x^2+g*x^3)"},
    {"BoxBOD", "a*(1-exp(-b*x))"},
    {"Rat42", "a/(1+exp(b-c*x))"},
    {"MGH10", "a*exp(b/(x+c))"},
    {"Eckerle4", "(a/b)*exp(-0.5*((x-c)/b)^2)"},
    {"Rat43", "a/((1+exp(b-c*x))^(1/d))"},
    {"Bennett5", "a*(b+x)^(-1/c)"},
};

// A problem file: the two starts and the certified values of each parameter, and the data
// ("y x" rows after the "Data:   y   x" header).
struct ProblemData {
    std::vector<DATATYPE> start[2], certified, x, y;
};

ProblemData Read(const std::string& name) {
    std::ifstream in(std::string(VELMORA_NIST_DIR) + "/" + name + ".dat");
    ProblemData d;
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string first, equals;
        fields >> first;
        if (data) {
            double y = 0, x = 0;
            std::istringstream row(line);
            if (row >> y >> x) {
                d.y.push_back(static_cast<DATATYPE>(y));
                d.x.push_back(static_cast<DATATYPE>(x));
            }
        } else if (first == "Data:" && line.find(" y ") != std::string::npos &&
                   line.find(" x") != std::string::npos && line.find("Response") == std::string::npos) {
            data = true;
        } else if (first.size() > 1 && first[0] == 'b' &&
                   std::isdigit(static_cast<unsigned char>(first[1])) && (fields >> equals) &&
                   equals == "=") {
            double s1 = 0, s2 = 0, c = 0;
            if (fields >> s1 >> s2 >> c) {
                d.start[0].push_back(static_cast<DATATYPE>(s1));
                d.start[1].push_back(static_cast<DATATYPE>(s2));
                d.certified.push_back(static_cast<DATATYPE>(c));
            }
        }
    }
    return d;
}

int Quiet(MARQLEVDATA*, unsigned char) {
    return 0;
}

// The fewest correct digits of any parameter, log relative error capped at 11; -1 when the fit
// ended without a result (a fault, divergence).
struct Outcome {
    double lre = -1;
    std::string end;
};

Outcome Fit(const Problem& p, const ProblemData& d, int start, DATATYPE tolerance) {
    currentUserModel.NewInfo(p.model);
    const int n = currentUserModel.ParamCount();
    std::vector<DATATYPE> guesses = d.start[start], params(guesses.size());
    MARQLEVDATA m;
    m.nParams = static_cast<int16_t>(n);
    m.params = params.data();
    m.guesses = guesses.data();
    m.model = &CurveFit::UserEval;
    m.tolerance = tolerance;
    m.quickDerivatives = 1;
    m.maxIterations = 1000;
    m.maxDiverge = 10;
    m.nPoints = static_cast<int32_t>(d.x.size());
    m.x = d.x.data();
    m.y = d.y.data();
    m.callback = Quiet;
    m.gradient = ModelGradient(m.model);
    m.sweptGradient = SweptModelGradient(m.model);
    Outcome o;
    try {
        const int code = MARQLEV(&m);
        o.end = "result " + std::to_string(code) + " at iteration " + std::to_string(m.iteration);
        if (code != ML_CONVERGED && code != ML_ITERLIMIT) return o;
    } catch (const ErrorInfo& e) {
        o.end = "fault " + std::to_string(e.code) + " " + e.detail;
        return o;
    }
    o.lre = 11;
    for (int j = 0; j < n; ++j) {
        const double c = d.certified[static_cast<std::size_t>(j)];
        const double e = std::fabs(double(params[static_cast<std::size_t>(j)]) - c) / std::fabs(c);
        o.lre = std::min(o.lre, e == 0 ? 11.0 : std::clamp(-std::log10(e), 0.0, 11.0));
    }
    return o;
}

int Passing(DATATYPE tolerance) {
    int passing = 0;
    for (const Problem& p : kProblems) {
        const ProblemData d = Read(p.name);
        EXPECT_FALSE(d.x.empty() || d.certified.empty()) << p.name;
        EXPECT_EQ(static_cast<int>(d.certified.size()),
                  (currentUserModel.NewInfo(p.model), currentUserModel.ParamCount()))
            << p.name;
        for (int start = 0; start < 2; ++start) {
            const Outcome o = Fit(p, d, start, tolerance);
            if (o.lre >= 4)
                ++passing;
            else
                std::printf("%-9s start %d: LRE %.1f (%s)\n", p.name, start + 1, o.lre, o.end.c_str());
        }
    }
    return passing;
}

TEST(NistStrd, FiftyOfFiftyTwoFitsHaveFourCorrectDigitsAtTolerance1e12) {
    if (GetPrecision()) GTEST_SKIP() << "the certified values need double";
    EXPECT_GE(Passing(static_cast<DATATYPE>(1e-12)), 50);
}

TEST(NistStrd, FortyFiveOfFiftyTwoFitsHaveFourCorrectDigitsAtTheDefaultTolerance) {
    if (GetPrecision()) GTEST_SKIP() << "the certified values need double";
    EXPECT_GE(Passing(static_cast<DATATYPE>(0.000001)), 45);
}

}  // namespace
}  // namespace velmora
