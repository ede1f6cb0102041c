// One user-model evaluation: the interpreter, which tokenises and parses the text at every call,
// beside the compiled form, which replays the recorded operations (the same values bit for bit).
#include <benchmark/benchmark.h>

#include "core/curvefit.h"
#include "errors/types.h"
#include "usermodel/parser.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

const char* const kModels[] = {"a*exp(b*x)+c", "a+b*x+c*x^2+d*sin(x)/(1+abs(x))"};

void BM_Interpreter(benchmark::State& state) {
    UserModel m;
    m.NewInfo(kModels[state.range(0)]);
    const DATATYPE p[] = {DATATYPE(2.385), DATATYPE(-0.731), DATATYPE(0.5), DATATYPE(1.25)};
    DATATYPE x = 0, result = 0;
    for (auto _ : state) {
        InterpretMain(m, p, x, &result, 0);
        benchmark::DoNotOptimize(result);
        x += DATATYPE(0.001);
    }
}
BENCHMARK(BM_Interpreter)->Arg(0)->Arg(1);

void BM_Compiled(benchmark::State& state) {
    CompiledExpression c;
    UserModel m;
    m.NewInfo(kModels[state.range(0)]);
    c.Compile(m.expression, m.ParamCount());
    const DATATYPE p[] = {DATATYPE(2.385), DATATYPE(-0.731), DATATYPE(0.5), DATATYPE(1.25)};
    DATATYPE x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.Evaluate(p, x));
        x += DATATYPE(0.001);
    }
}
BENCHMARK(BM_Compiled)->Arg(0)->Arg(1);

// a*exp(b*x) one evaluation at a time: the built-in exponential model beside the user model
// through the solver's entry point (the check that the compiled form is current included).
using Model = DATATYPE (*)(const DATATYPE*, DATATYPE);

void ExponentialOnePoint(benchmark::State& state, Model model) {
    currentUserModel.NewInfo("a*exp(b*x)");
    const DATATYPE p[] = {DATATYPE(2.5), DATATYPE(0.4)};
    DATATYPE x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model);
        benchmark::DoNotOptimize(model(p, x));
        x += DATATYPE(0.001);
        if (x > 5) x = 0;
    }
}
void BM_BuiltInExponentialEval(benchmark::State& state) {
    ExponentialOnePoint(state, static_cast<Model>(&CurveFit::ExponentialEval));
}
void BM_UserExponentialEval(benchmark::State& state) {
    ExponentialOnePoint(state, static_cast<Model>(&CurveFit::UserEval));
}
BENCHMARK(BM_BuiltInExponentialEval);
BENCHMARK(BM_UserExponentialEval);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
