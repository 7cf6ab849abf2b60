// SPDX-License-Identifier: MIT
#pragma once

// Random sequences of the events the main window can produce, run on the model and the
// literal version in lockstep, and shrunk to the shortest sequence that still fails.

#include "FireHarness.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace RandomEvents {
enum class TKind { Tick, Repaint, BallsOff, BallsOn, Model };

/// One event. Its clock reading is part of it, so deleting other events while shrinking
/// leaves the random values it sees unchanged.
struct TEvent {
    TKind Kind { TKind::Tick };
    TPixelRect Part {};
    int Model { 0 };
    /// Position in the generated sequence, named in replay keys.
    std::size_t Index { 0 };
    std::uint32_t Clock { 0 };
};

struct TSequence {
    std::uint64_t Seed { 0 };
    int StartModel { MultiPhaseShift };
    std::uint32_t CreateClock { 0 };
    std::vector<TEvent> Events;
};

struct TFailure {
    /// Position in the run's own event list; Events.size() never occurs, creation is -1.
    std::ptrdiff_t Event { -1 };
    std::string What;
};

/// The seed of sequence k of a run with the given base seed.
std::uint64_t SequenceSeed(std::uint64_t base, int k);

/// The sequence a seed stands for: a start model, then ticks, repaints of the whole area
/// or a random part, balls off and on, and model changes, in random order.
TSequence Generate(std::uint64_t seed);

/// Applies one event to one side, the way the window's handlers do.
template <typename Fire> void Apply(TDriver<Fire>& driver, const TEvent& event)
{
    switch (event.Kind) {
    case TKind::Tick:
        driver.Tick();
        break;
    case TKind::Repaint:
        driver.Repaint(event.Part);
        break;
    case TKind::BallsOff:
        driver.SetBalls(false);
        break;
    case TKind::BallsOn:
        driver.SetBalls(true);
        break;
    case TKind::Model:
        driver.F.Model = event.Model;
        break;
    }
}

/// What is wrong with the pair, or "": the invariants on both sides, then any difference.
std::string Breach(const TPair& pair);

/// Creates a pair and runs the sequence, checking after creation and after every event.
std::optional<TFailure> Run(const TSequence& sequence);

/// The shortest sequence found by deleting events (halves, then smaller runs, then single
/// events) for which `fails` still holds. `fails` must hold for the sequence given.
TSequence Shrink(const TSequence& sequence, const std::function<bool(const TSequence&)>& fails);

/// One event, or the whole sequence one event a line, in words.
std::string Describe(const TSequence& sequence, std::ptrdiff_t event);
std::string Describe(const TSequence& sequence);

/// "<seed>" for a whole generated sequence, "<seed>:<index>,<index>,..." for a part of it.
std::string ReplayKey(const TSequence& sequence);
/// The sequence a replay key names, or nothing if the key is malformed.
std::optional<TSequence> ParseReplay(const std::string& key);
} // namespace RandomEvents
