// SPDX-License-Identifier: MIT
// The model alone for a million ticks, as fast as it goes, with a random event every few
// thousand: it checks the invariants as it goes, and that the heap in use and the anonymous
// memory do not grow (TMemory), since nothing is allocated while the effect runs.
//
//   soak [--ticks N] [--short] [--seed S]
//
// --short runs 20000 ticks. The exit status is non-zero if any check failed.

#include "FireHarness.h"
#include "SeededRandom.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace {
// The process's memory as the kernel and the allocator count it. Peak and current RSS
// include pages of the program's and libraries' code, which grow as code paths run for
// the first time (the long-double sine of a large angle, say); the anonymous part and the
// allocator's bytes in use are what allocating while running would grow.
struct TMemory {
    long PeakKb { -1 };
    long NowKb { -1 };
    long AnonKb { -1 };
    long FileKb { -1 };
    std::size_t HeapBytes { 0 };
};

TMemory ReadMemory()
{
    TMemory m;
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            const auto field = [&](const char* name, long& to) {
                if (line.rfind(name, 0) == 0)
                    to = std::strtol(line.c_str() + std::strlen(name), nullptr, 10);
            };
            field("VmHWM:", m.PeakKb);
            field("VmRSS:", m.NowKb);
            field("RssAnon:", m.AnonKb);
            field("RssFile:", m.FileKb);
        }
    }
    const struct mallinfo2 heap = mallinfo2();
    m.HeapBytes = heap.uordblks + heap.hblkhd;
    return m;
}

enum TEventKind { RepaintWhole, RepaintPart, BallsOff, BallsOn, ModelMulti, ModelCircular, ModelNone, EventKinds };
const char* const EventNames[EventKinds]
    = { "whole repaints", "partial repaints", "balls off", "balls on", "model 0", "model 1", "model -1" };

struct TSoak {
    std::unique_ptr<TTestFire> Fire = std::make_unique<TTestFire>();
    TDriver<TTestFire> Driver { *Fire };
    TSeededRandom Rng;
    long long Events[EventKinds] {};
    long long Checks { 0 };
    long long AdvancedMoves { 0 };
    long double LargestAngle { 0 };
    std::string Failure;

    void Fail(long long tick, const std::string& what)
    {
        if (Failure.empty())
            Failure = "tick " + std::to_string(tick) + ": " + what;
    }

    void Check(long long tick)
    {
        ++Checks;
        if (const std::string what = InvariantBreach(*Fire, Fire->Surface); !what.empty())
            Fail(tick, what);
    }

    void RandomEvent(long long tick)
    {
        const int kind = Rng.Below(EventKinds);
        ++Events[kind];
        switch (kind) {
        case RepaintWhole:
            Driver.Repaint(TDrawingSurface::Whole);
            break;
        case RepaintPart: {
            const int left = Rng.Below(520);
            const int top = Rng.Below(520);
            Driver.Repaint({ left, top, left + 1 + Rng.Below(520 - left), top + 1 + Rng.Below(520 - top) });
            break;
        }
        case BallsOff:
            Driver.SetBalls(false);
            break;
        case BallsOn:
            Driver.SetBalls(true);
            break;
        case ModelMulti:
            Fire->Model = MultiPhaseShift;
            break;
        case ModelCircular:
            Fire->Model = Circular;
            break;
        case ModelNone:
            Fire->Model = NoModel;
            break;
        }
        Check(tick);
    }

    // One tick, checking that every ball's angle moved on by exactly its step while the
    // balls run, and stayed put while they do not.
    void Tick(long long tick)
    {
        long double before[BallCount + 1];
        for (int i = 1; i <= BallCount; ++i)
            before[i] = Fire->Balls[i].Angle;
        Driver.Tick();
        for (int i = 1; i <= BallCount; ++i) {
            const TBall& b = Fire->Balls[i];
            const long double expected = Driver.BallsOn ? before[i] + b.AngleStep : before[i];
            if (!std::isfinite(b.Angle) || b.Angle != expected)
                Fail(tick, "ball " + std::to_string(i) + " angle did not advance by its step");
            if (Driver.BallsOn && !(b.Angle > before[i]))
                Fail(tick, "ball " + std::to_string(i) + " angle stopped growing");
            LargestAngle = std::fmax(LargestAngle, b.Angle);
        }
        AdvancedMoves += Driver.BallsOn ? BallCount : 0;
    }
};
} // namespace

int main(int argc, char** argv)
{
    long long ticks = 1'000'000;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0)
            ticks = 20'000;
        else if (std::strcmp(argv[i], "--ticks") == 0 && i + 1 < argc)
            ticks = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 0);
        else {
            std::fprintf(stderr, "usage: %s [--ticks N] [--short] [--seed S]\n", argv[0]);
            return 2;
        }
    }

    ScriptedClock::TUse clock { static_cast<std::uint32_t>(seed) };
    TSoak soak;
    // The model runs as the program runs it: the test fire's per-pass self-check of its
    // carried hot rows is a test aid that would only slow the run down.
    soak.Fire->VerifyHotRows = false;
    soak.Rng = TSeededRandom { seed };
    soak.Driver.Create();
    std::printf("soak: %lld ticks, seed %llu\n", ticks, static_cast<unsigned long long>(seed));

    // The start figures are taken once every kind of event has run, so that the memory
    // they first touch counts as the start.
    for (int kind = 0; kind < EventKinds; ++kind) {
        soak.RandomEvent(0);
        soak.Tick(0);
    }
    const TMemory start = ReadMemory();
    const auto began = std::chrono::steady_clock::now();

    long long nextEvent = 1000 + soak.Rng.Below(4000);
    for (long long tick = 1; tick <= ticks; ++tick) {
        soak.Tick(tick);
        if (tick == nextEvent) {
            soak.RandomEvent(tick);
            nextEvent = tick + 1000 + soak.Rng.Below(4000);
        } else if (tick % 997 == 0) {
            soak.Check(tick);
        }
    }
    soak.Check(ticks);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const TMemory end = ReadMemory();
    if (end.HeapBytes != start.HeapBytes)
        soak.Fail(ticks,
            "heap in use went from " + std::to_string(start.HeapBytes) + " to " + std::to_string(end.HeapBytes)
                + " bytes");
    if (end.AnonKb > start.AnonKb)
        soak.Fail(ticks,
            "anonymous memory grew from " + std::to_string(start.AnonKb) + " kB to " + std::to_string(end.AnonKb)
                + " kB");

    std::printf("time: %.1f s, %.0f ticks/s\n", seconds, static_cast<double>(ticks) / seconds);
    std::printf("peak RSS: start %ld kB, end %ld kB; RSS: start %ld kB, end %ld kB\n", start.PeakKb, end.PeakKb,
        start.NowKb, end.NowKb);
    std::printf("anonymous RSS: start %ld kB, end %ld kB; file-backed RSS: start %ld kB, end %ld kB\n", start.AnonKb,
        end.AnonKb, start.FileKb, end.FileKb);
    std::printf("heap in use: start %zu B, end %zu B\n", start.HeapBytes, end.HeapBytes);
    std::printf("events:");
    for (int kind = 0; kind < EventKinds; ++kind)
        std::printf(" %lld %s%s", soak.Events[kind], EventNames[kind], kind + 1 < EventKinds ? "," : "\n");
    std::printf("invariant checks: %lld; ball moves checked: %lld; largest angle: %.3Lf\n", soak.Checks,
        soak.AdvancedMoves, soak.LargestAngle);
    for (int i = 1; i <= BallCount; i += 5) {
        const TBall& b = soak.Fire->Balls[i];
        std::printf("ball %2d: angle %.6Lf, step %.6Lf, centre (%d, %d), radii %d/%d\n", i, b.Angle, b.AngleStep, b.X,
            b.Y, b.RadiusX, b.RadiusY);
    }
    if (!soak.Failure.empty()) {
        std::printf("FAILED at %s\n", soak.Failure.c_str());
        return 1;
    }
    std::printf("all checks passed\n");
    return 0;
}
