// Measures the model's diffusion pass, ball moves and whole tick beside the literal
// version of each, on the same warmed field, and prints how many times faster the model is.

#include "FireHarness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

namespace {
constexpr int WarmTicks = 3000;

// A field as the running program has it after WarmTicks ticks of the Multi-Phase model,
// with the balls' state and the canvas that go with it.
struct TWarmState {
    THeatField Heat;
    TBalls Balls;
    TPalette Palette;

    TWarmState()
    {
        ScriptedClock::TUse clock { 42 };
        auto fire = std::make_unique<TTestFire>();
        TDriver<TTestFire> driver { *fire };
        driver.Create();
        for (int i = 0; i < WarmTicks; ++i)
            driver.Tick();
        Heat = fire->Heat;
        Balls = fire->Balls;
        Palette = fire->Palette;
    }
};

const TWarmState& Warm()
{
    static const auto state = std::make_unique<TWarmState>();
    return *state;
}

// Puts a field into a fire, declaring it to the model as written from outside.
template <typename Fire> void SetHeat(Fire& fire, const THeatField& heat)
{
    fire.Heat = heat;
    if constexpr (std::is_same_v<Fire, TTestFire>)
        fire.HeatChangedOutside();
}

template <typename Fire> std::unique_ptr<Fire> WarmFire()
{
    auto fire = std::make_unique<Fire>();
    if constexpr (std::is_same_v<Fire, TTestFire>)
        fire->VerifyHotRows = false; // the check scans the whole field and is for tests only
    SetHeat(*fire, Warm().Heat);
    fire->Balls = Warm().Balls;
    fire->Palette = Warm().Palette;
    return fire;
}

// Each iteration starts from the warmed field again, so that every one measures the same work.
template <typename Fire> void Pass(benchmark::State& state)
{
    auto fire = WarmFire<Fire>();
    for (auto _ : state) {
        state.PauseTiming();
        SetHeat(*fire, Warm().Heat);
        state.ResumeTiming();
        fire->DiffuseAndDraw();
        benchmark::ClobberMemory();
    }
}

template <typename Fire> void Moves(benchmark::State& state)
{
    ScriptedClock::TUse clock;
    auto fire = WarmFire<Fire>();
    for (auto _ : state) {
        for (int i = 1; i <= BallCount; ++i)
            fire->MoveBall(i);
        benchmark::ClobberMemory();
    }
}

template <typename Fire> void Tick(benchmark::State& state)
{
    ScriptedClock::TUse clock;
    auto fire = WarmFire<Fire>();
    for (auto _ : state) {
        state.PauseTiming();
        SetHeat(*fire, Warm().Heat);
        fire->Balls = Warm().Balls;
        state.ResumeTiming();
        fire->DiffuseAndDraw();
        for (int i = 1; i <= BallCount; ++i)
            fire->MoveBall(i);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(Pass<TTestFire>)->Name("Pass/model")->Unit(benchmark::kMicrosecond);
BENCHMARK(Pass<TLiteralFire>)->Name("Pass/literal")->Unit(benchmark::kMicrosecond);
BENCHMARK(Moves<TTestFire>)->Name("Moves/model")->Unit(benchmark::kMicrosecond);
BENCHMARK(Moves<TLiteralFire>)->Name("Moves/literal")->Unit(benchmark::kMicrosecond);
BENCHMARK(Tick<TTestFire>)->Name("Tick/model")->Unit(benchmark::kMicrosecond);
BENCHMARK(Tick<TLiteralFire>)->Name("Tick/literal")->Unit(benchmark::kMicrosecond);

// Prints the usual table, then literal time over model time for each pair.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                Times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nlast run of each, literal time / model time:\n");
        for (const char* what : { "Pass", "Moves", "Tick" }) {
            const std::string name = what;
            if (Times.contains(name + "/model") && Times.contains(name + "/literal"))
                std::printf("  %-6s %8.1f x\n", what, Times[name + "/literal"] / Times[name + "/model"]);
        }
    }

private:
    std::map<std::string, double> Times;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Warm();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
