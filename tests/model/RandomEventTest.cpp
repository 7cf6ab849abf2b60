// SPDX-License-Identifier: MIT
// Random event runs: the model and the literal version driven in lockstep through random
// sequences of the events the window can produce, checked after every single event.

#include "FireHarness.h"
#include "RandomEvents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#ifndef ARDELUME_RANDOM_SEQUENCES
#define ARDELUME_RANDOM_SEQUENCES 48
#endif

namespace {
using namespace RandomEvents;

constexpr int SequenceCount = ARDELUME_RANDOM_SEQUENCES;
constexpr int Shards = 8;
// The base seed of the normal run. ARDELUME_RANDOM_SEED=<number> runs other sequences.
constexpr std::uint64_t DefaultBaseSeed = 20261222;

std::uint64_t BaseSeed()
{
    const char* text = std::getenv("ARDELUME_RANDOM_SEED");
    return text ? std::strtoull(text, nullptr, 0) : DefaultBaseSeed;
}

// Runs one sequence; on a failure, shrinks it and reports everything needed to replay it.
void RunAndReport(const TSequence& sequence, const std::string& origin)
{
    const std::optional<TFailure> failure = Run(sequence);
    if (!failure)
        return;
    // Events after the failing one cannot matter, so shrinking starts from the prefix.
    TSequence prefix = sequence;
    prefix.Events.resize(static_cast<std::size_t>(failure->Event + 1));
    const TSequence shortest = Shrink(prefix, [](const TSequence& s) { return Run(s).has_value(); });
    const std::optional<TFailure> shortFailure = Run(shortest);
    ADD_FAILURE() << origin << " failed after event " << Describe(sequence, failure->Event) << ": " << failure->What
                  << "\nShortest failing sequence (" << shortest.Events.size() << " of the " << prefix.Events.size()
                  << " events up to the failure), failing with: " << (shortFailure ? shortFailure->What : "?") << "\n"
                  << Describe(shortest) << "\nReplay it with ARDELUME_REPLAY=" << ReplayKey(shortest);
}

class RandomEventRuns : public testing::TestWithParam<int> { };

// Any sequence of creation, ticks, whole and partial repaints, balls off and on, and model
// changes (launches included) under any model must keep every heat value in 0..139, every
// ring inside the field, every pixel a colour of the table, and the model identical to
// the literal version. Fixed scenarios only reach the orders someone thought of; this
// reaches the others, such as a launch under no model while the field still glows.
TEST_P(RandomEventRuns, KeepInvariantsAndMatchLiteralVersion)
{
    if (const char* replay = std::getenv("ARDELUME_REPLAY")) {
        if (GetParam() == 0) {
            const std::optional<TSequence> sequence = ParseReplay(replay);
            ASSERT_TRUE(sequence) << "ARDELUME_REPLAY takes <seed> or <seed>:<event>,<event>,...";
            std::cout << "Replaying " << replay << ":\n" << Describe(*sequence) << "\n";
            RunAndReport(*sequence, std::string("Replay ") + replay);
        }
        return;
    }

    const std::uint64_t base = BaseSeed();
    std::size_t events = 0;
    int sequences = 0;
    for (int k = GetParam(); k < SequenceCount; k += Shards) {
        const std::uint64_t seed = SequenceSeed(base, k);
        const TSequence sequence = Generate(seed);
        events += sequence.Events.size();
        ++sequences;
        RunAndReport(sequence, "Sequence " + std::to_string(k) + " of base seed " + std::to_string(base));
    }
    std::cout << "Base seed " << base << ": " << sequences << " sequences, " << events << " events checked\n";
    RecordProperty("sequences", sequences);
    RecordProperty("events", static_cast<int>(events));
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomEventRuns, testing::Range(0, Shards));

// A shrinker that stopped early or dropped the event that matters would print a sequence
// that no longer fails, or one far longer than needed. Here the failure is known: it
// needs a launch under no model followed, later, by a partial repaint.
TEST(RandomEventShrink, KeepsOnlyTheEventsTheFailureNeeds)
{
    const TSequence sequence = Generate(SequenceSeed(DefaultBaseSeed, 3));
    const auto fails = [](const TSequence& s) {
        int model = s.StartModel;
        bool launchedWithoutModel = false;
        for (const TEvent& e : s.Events) {
            if (e.Kind == TKind::Model)
                model = e.Model;
            if (e.Kind == TKind::BallsOn && model == NoModel)
                launchedWithoutModel = true;
            if (e.Kind == TKind::Repaint && launchedWithoutModel && !(e.Part == TDrawingSurface::Whole))
                return true;
        }
        return false;
    };
    TSequence seeded = sequence;
    seeded.StartModel = MultiPhaseShift;
    for (const TKind kind : { TKind::Model, TKind::Tick, TKind::BallsOn, TKind::Tick, TKind::Repaint })
        seeded.Events.push_back({ kind, { 1, 2, 3, 4 }, NoModel });
    ASSERT_TRUE(fails(seeded));

    const TSequence shortest = Shrink(seeded, fails);
    EXPECT_TRUE(fails(shortest));
    // The generated events may contain their own way to fail, but never a shorter one than three.
    ASSERT_EQ(shortest.Events.size(), 3u) << Describe(shortest);
    EXPECT_EQ(shortest.Events[0].Kind, TKind::Model);
    EXPECT_EQ(shortest.Events[1].Kind, TKind::BallsOn);
    EXPECT_EQ(shortest.Events[2].Kind, TKind::Repaint);
}

// A replay key that named the wrong events, or lost their clock readings, would replay
// a different run from the one that failed.
TEST(RandomEventShrink, ReplayKeyRebuildsTheSameEvents)
{
    const TSequence whole = Generate(SequenceSeed(DefaultBaseSeed, 5));
    ASSERT_GT(whole.Events.size(), 9u);
    TSequence part = whole;
    part.Events = { whole.Events[1], whole.Events[4], whole.Events[9] };
    for (const TSequence& sequence : { whole, part }) {
        const std::optional<TSequence> replayed = ParseReplay(ReplayKey(sequence));
        ASSERT_TRUE(replayed) << ReplayKey(sequence);
        EXPECT_EQ(Describe(*replayed), Describe(sequence));
    }
    EXPECT_EQ(ReplayKey(part), std::to_string(whole.Seed) + ":1,4,9");
    EXPECT_FALSE(ParseReplay("12x"));
    EXPECT_FALSE(ParseReplay(std::to_string(whole.Seed) + ":1,100000"));
}

// The checks themselves: each fault here is one a broken pass, stamp or canvas could
// leave behind, and each must be reported, by the invariants or by the comparison.
TEST(RandomEventChecks, ReportEachKindOfFault)
{
    struct TFault {
        const char* Name;
        void (*Apply)(TPair&);
        bool BreaksInvariant;
    };
    const TFault faults[] = {
        { "heat above 139 in the margin",
            [](TPair& p) { p.Fast->WriteHeat([](THeatField& h) { h[FieldMax][FieldMin] = 140; }); }, true },
        { "negative heat", [](TPair& p) { p.Fast->WriteHeat([](THeatField& h) { h[260][260] = -1; }); }, true },
        { "pixel outside the table",
            [](TPair& p) { p.Fast->Surface.Bits()[519 * TDrawingSurface::Width + 519] = 0xFF123456u; }, true },
        { "ball whose rings leave the field", [](TPair& p) { p.Fast->Balls[16].Y = FieldMax - 7; }, true },
        { "cold cell one off", [](TPair& p) { p.Fast->WriteHeat([](THeatField& h) { h[-5][-5] = 1; }); }, false },
        { "ball angle one step behind", [](TPair& p) { p.Fast->Balls[4].Angle -= p.Fast->Balls[4].AngleStep; }, false },
        { "one pixel differs",
            [](TPair& p) { p.Fast->Surface.Bits()[0] = p.Fast->Surface.ToDisplay(p.Fast->Palette[5]); }, false },
    };
    for (const TFault& fault : faults) {
        SCOPED_TRACE(fault.Name);
        ScriptedClock::TUse clock;
        TPair pair;
        pair.Both([](auto& d) { d.Create(); });
        ASSERT_EQ(Breach(pair), "");
        fault.Apply(pair);
        EXPECT_NE(Breach(pair), "");
        EXPECT_EQ(InvariantBreach(*pair.Fast, pair.Fast->Surface) != "", fault.BreaksInvariant);
    }
}
// A pixel written behind the canvas's back must be reported, or the damage check above
// could never fail; a recorded write must not be.
TEST(RandomEventChecks, ReportChangesOutsideTheDamage)
{
    TDrawingSurface canvas;
    const std::vector<std::uint32_t> black(TDrawingSurface::Width * TDrawingSurface::Height, TDrawingSurface::Black);
    canvas.Bits()[300 * TDrawingSurface::Width + 37] = 0xFF0C0000u;
    EXPECT_EQ(UndamagedChange(black, canvas), "pixel 37,300 changed outside the damage the canvas recorded");
    canvas.AddDamage({ 37, 300, 38, 301 });
    EXPECT_EQ(UndamagedChange(black, canvas), "");
    // Each stripe keeps its own rows: damage in the next stripe does not cover this one.
    canvas.AddDamage({ 48, 0, 64, 520 });
    EXPECT_NE(UndamagedChange(black, canvas), "");
}
} // namespace
