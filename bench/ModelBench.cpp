// SPDX-License-Identifier: MIT
// The model's pass, ball moves and whole tick beside the literal version of each, and the pass
// beside a floor sweep, in one run; prints how the medians compare.

#include "FireHarness.h"
#include "Pace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <type_traits>

namespace {
constexpr int WarmTicks = 3000;
constexpr int Repetitions = 7;
// Paced passes are timed over one second of ticks per repetition.
constexpr int PacedPasses = TicksPerSecond;

int HotCells(const THeatField& heat)
{
    int hot = 0;
    for (int x = 0; x <= PassLast; ++x)
        for (int y = PassFirstRow; y <= PassLast; ++y)
            hot += heat[x][y] > 3;
    return hot;
}

// The fields the passes are measured on:
//   warm  as the running program has it after WarmTicks ticks of the Multi-Phase model;
//         the measured passes go on from there with the balls moving between them, so
//         every pass sees a field of the same kind, as in the program.
//   paced the warm field again, each pass after a pause of one tick period, as in the
//         running program, where the caches have been taken back by then.
//   hot   every cell hot (4..139), restored before every pass: each cell is updated and
//         the in-place chains are as long as they get.
//   cold  the warm field after the balls were switched off and the fire died down,
//         until a pass no longer changes it.
struct TFields {
    THeatField Warm;
    TBalls WarmBalls;
    THeatField Hot;
    THeatField Cold;
    TPalette Palette;

    TFields()
    {
        ScriptedClock::TUse clock { 42 };
        auto fire = std::make_unique<TTestFire>();
        fire->VerifyHotRows = false;
        TDriver<TTestFire> driver { *fire };
        driver.Create();
        for (int i = 0; i < WarmTicks; ++i)
            driver.Tick();
        Warm = fire->Heat;
        WarmBalls = fire->Balls;
        Palette = fire->Palette;

        driver.SetBalls(false);
        for (int i = 0; i < 20000; ++i) {
            const THeatField before = fire->Heat;
            driver.Tick();
            if (fire->Heat == before)
                break;
        }
        Cold = fire->Heat;

        std::mt19937 random(2026);
        std::uniform_int_distribution<int> hot(4, MaxHeat);
        for (THeatValue& c : Hot.Cells)
            c = hot(random);
    }
};

const TFields& Fields()
{
    static const auto fields = std::make_unique<TFields>();
    return *fields;
}

// Puts a field into a fire.
void SetHeat(TTestFire& fire, const THeatField& heat)
{
    fire.WriteHeat([&](THeatField& h) { h = heat; });
}
void SetHeat(TLiteralFire& fire, const THeatField& heat) { fire.Heat = heat; }

template <typename Fire> std::unique_ptr<Fire> WarmFire()
{
    auto fire = std::make_unique<Fire>();
    if constexpr (std::is_same_v<Fire, TTestFire>)
        fire->VerifyHotRows = false; // the check scans the whole field and is for tests only
    fire->Palette = Fields().Palette;
    fire->Balls = Fields().WarmBalls;
    SetHeat(*fire, Fields().Warm);
    return fire;
}

// Every pass goes on from the one before, with the balls' moves between passes untimed.
template <typename Fire> void PassWarm(benchmark::State& state)
{
    ScriptedClock::TUse clock;
    auto fire = WarmFire<Fire>();
    double hot = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 1; i <= BallCount; ++i)
            fire->MoveBall(i);
        hot += HotCells(fire->Heat);
        state.ResumeTiming();
        fire->DiffuseAndDraw();
        benchmark::ClobberMemory();
    }
    state.counters["hot_cells"] = hot / static_cast<double>(state.iterations());
}

// As the running program has it: the passes go on from the warm field with the balls'
// moves between them, and each waits out one tick period first, in which the rest of the
// machine takes back the caches the last pass filled.
template <typename Fire> void PassPaced(benchmark::State& state)
{
    ScriptedClock::TUse clock;
    auto fire = WarmFire<Fire>();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 1; i <= BallCount; ++i)
            fire->MoveBall(i);
        std::this_thread::sleep_for(ShortestTickPeriod);
        state.ResumeTiming();
        fire->DiffuseAndDraw();
        benchmark::ClobberMemory();
    }
}

template <typename Fire> void PassHot(benchmark::State& state)
{
    auto fire = WarmFire<Fire>();
    for (auto _ : state) {
        state.PauseTiming();
        SetHeat(*fire, Fields().Hot);
        state.ResumeTiming();
        fire->DiffuseAndDraw();
        benchmark::ClobberMemory();
    }
    state.counters["hot_cells"] = HotCells(Fields().Hot);
}

// The died-down field does not change under a pass, so passes simply repeat; the first,
// untimed, lets the model find out what is cold.
template <typename Fire> void PassCold(benchmark::State& state)
{
    auto fire = WarmFire<Fire>();
    SetHeat(*fire, Fields().Cold);
    fire->DiffuseAndDraw();
    for (auto _ : state) {
        fire->DiffuseAndDraw();
        benchmark::ClobberMemory();
    }
    state.counters["hot_cells"] = HotCells(Fields().Cold);
}

// One sweep in the pass's order that reads each cell, tests it against 3 and stores the pixel
// of every hot cell, with no arithmetic: what any pass must cost. The paced floor is that
// sweep after the same pause as the paced pass: what a pass must cost once the rest of the
// machine has had the caches.
void Floor(benchmark::State& state, const THeatField& heat, bool paced = false)
{
    auto fire = WarmFire<TTestFire>();
    std::array<std::uint32_t, PaletteSize> shown;
    for (int i = 0; i < PaletteSize; ++i)
        shown[i] = TDrawingSurface::ToDisplay(fire->Palette[i]);
    std::uint32_t* const pixels = fire->Surface.Bits();
    for (auto _ : state) {
        if (paced) {
            state.PauseTiming();
            std::this_thread::sleep_for(ShortestTickPeriod);
            state.ResumeTiming();
        }
        for (int x = 0; x < TDrawingSurface::Width; ++x) {
            const THeatValue* const col = heat[x];
            for (int y = PassFirstRow; y < TDrawingSurface::Height; ++y) {
                const THeatValue v = col[y];
                if (v > 3)
                    pixels[y * TDrawingSurface::Width + x] = shown[v];
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["hot_cells"] = HotCells(heat);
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

// Whole ticks of the running effect, one after another from the warm state, as the window
// runs them (the model's own tick; the literal version's steps written out).
template <typename Fire> void Tick(benchmark::State& state)
{
    ScriptedClock::TUse clock;
    auto fire = WarmFire<Fire>();
    TDriver<Fire> driver { *fire, true, false };
    for (auto _ : state) {
        driver.Tick();
        benchmark::ClobberMemory();
    }
}

// Timed for at least 0.2 s per repetition, or over a fixed number of iterations.
void Register(const char* name, void (*run)(benchmark::State&), int iterations = 0)
{
    benchmark::internal::Benchmark* const b = benchmark::RegisterBenchmark(name, run);
    if (iterations > 0)
        b->Iterations(iterations);
    else
        b->MinTime(0.2);
    b->Unit(benchmark::kMicrosecond)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
}

void RegisterAll()
{
    Register("Pass/warm/model", PassWarm<TTestFire>);
    Register("Pass/warm/literal", PassWarm<TLiteralFire>);
    Register("Pass/warm/floor", [](benchmark::State& s) { Floor(s, Fields().Warm); });
    Register("Pass/paced/model", PassPaced<TTestFire>, PacedPasses);
    Register("Pass/paced/literal", PassPaced<TLiteralFire>, PacedPasses);
    Register(
        "Pass/paced/floor", [](benchmark::State& s) { Floor(s, Fields().Warm, true); }, PacedPasses);
    Register("Pass/hot/model", PassHot<TTestFire>);
    Register("Pass/hot/literal", PassHot<TLiteralFire>);
    Register("Pass/hot/floor", [](benchmark::State& s) { Floor(s, Fields().Hot); });
    Register("Pass/cold/model", PassCold<TTestFire>);
    Register("Pass/cold/literal", PassCold<TLiteralFire>);
    Register("Moves/model", Moves<TTestFire>);
    Register("Moves/literal", Moves<TLiteralFire>);
    Register("Tick/model", Tick<TTestFire>);
    Register("Tick/literal", Tick<TLiteralFire>);
}

// Prints the usual table, then a summary from the medians: literal time over model time,
// model time over floor time, and nanoseconds per hot cell.
class TSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            TResult& result = Results[run.run_name.function_name];
            result.Micros = run.GetAdjustedRealTime();
            if (const auto hot = run.counters.find("hot_cells"); hot != run.counters.end())
                result.HotCells = hot->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nmedians of %d repetitions:\n", Repetitions);
        std::printf("  %-6s %10s %10s %10s %9s %9s %12s\n", "pass", "model us", "literal us", "floor us", "lit/model",
            "model/flr", "ns/hot cell");
        for (const char* field : { "warm", "paced", "hot", "cold" }) {
            const std::string pass = std::string("Pass/") + field;
            const TResult model = Results[pass + "/model"];
            const TResult literal = Results[pass + "/literal"];
            const TResult floor = Results[pass + "/floor"];
            std::printf("  %-6s %10.1f %10.1f %10s %8.1fx %9s %12s\n", field, model.Micros, literal.Micros,
                floor.Micros > 0 ? Format("%.1f", floor.Micros).c_str() : "-", literal.Micros / model.Micros,
                floor.Micros > 0 ? Format("%.2fx", model.Micros / floor.Micros).c_str() : "-",
                model.HotCells > 0 ? Format("%.2f", model.Micros * 1000 / model.HotCells).c_str() : "-");
        }
        for (const char* what : { "Moves", "Tick" }) {
            const TResult model = Results[std::string(what) + "/model"];
            const TResult literal = Results[std::string(what) + "/literal"];
            std::printf("  %-6s %10.1f %10.1f %10s %8.1fx\n", what, model.Micros, literal.Micros, "",
                literal.Micros / model.Micros);
        }
    }

private:
    struct TResult {
        double Micros { 0 };
        double HotCells { 0 };
    };
    std::map<std::string, TResult> Results;

    static std::string Format(const char* format, double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        return text;
    }
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Fields();
    RegisterAll();
    TSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
