// SPDX-License-Identifier: MIT
#include "RandomEvents.h"
#include "SeededRandom.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace RandomEvents {
namespace {

// Turns a seed into a reproducible list of window events, replays it on the model and the literal
// version, and cuts a failing list down to a short one that can be named again. Generate draws the
// events, Run replays them on a new pair up to the first breach, and Shrink tries smaller copies
// through its caller's test. Each event keeps its clock and index from generation, so a shortened
// list can be written as a seed and indices. ParseReplay generates the sequence again, so a key
// holds only while the order of the random draws stays the same.
constexpr int Models[] = { MultiPhaseShift, Circular, NoModel };

// Mostly real parts of the canvas, as exposing a window gives; some reach past its edges
// or are empty, which the canvas must cut down rather than draw outside.
TPixelRect RandomPart(TSeededRandom& rng)
{
    switch (rng.Below(10)) {
    case 0:
    case 1:
    case 2:
        return TDrawingSurface::Whole;
    case 3: {
        const int left = rng.Below(540) - 10;
        const int top = rng.Below(540) - 10;
        // Right is left less 0 to 2, so the part is empty or inside out across, whatever its
        // height.
        return { left, top, left - rng.Below(3), top + rng.Below(30) };
    }
    case 4:
        return { -rng.Below(40), -rng.Below(40), 520 + rng.Below(40), 520 + rng.Below(40) };
    default: {
        const int left = rng.Below(520);
        const int top = rng.Below(520);
        // Below gets at least 1 here and the far edges stop at 520: left 519 gives 519 + 1 + 0.
        // Such a part has at least one pixel.
        return { left, top, left + 1 + rng.Below(520 - left), top + 1 + rng.Below(520 - top) };
    }
    }
}

const char* ModelName(int model)
{
    return model == MultiPhaseShift ? "0 (Multi-Phase Shift)" : model == Circular ? "1 (Circular)" : "-1 (none)";
}
} // namespace

std::uint64_t SequenceSeed(std::uint64_t base, int k)
{
    // The product wraps modulo 2^64. Neighbouring k start from neighbouring states, so the
    // generator's first output is the seed, not the state itself.
    TSeededRandom rng { base * 0x100000001B3ull + static_cast<std::uint64_t>(k) };
    return rng.Next();
}

TSequence Generate(std::uint64_t seed)
{
    TSeededRandom rng { seed };
    TSequence s;
    s.Seed = seed;
    // The remainder maps 0 to 4 onto 0, 1, 2, 0, 1, so each real model has two chances in five and
    // no model has one.
    s.StartModel = Models[rng.Below(5) % 3];
    s.CreateClock = static_cast<std::uint32_t>(rng.Next());
    const auto push = [&](TEvent e) {
        e.Index = s.Events.size();
        // A repaint's part or a new model is drawn before push is entered, so the clock comes
        // after it. Changing that order would change what a seed stands for.
        e.Clock = static_cast<std::uint32_t>(rng.Next());
        s.Events.push_back(e);
    };

    bool ballsOn = true;
    const int actions = 30 + rng.Below(40);
    for (int a = 0; a < actions; ++a) {
        // Out of 100: 45 ticks, 15 repaints, 15 model changes, 17 ball switches and 8 extra
        // launches.
        const int r = rng.Below(100);
        if (r < 45) {
            // With the balls off a tick is cheap, and a long run of them lets the field cool
            // until only the frozen cells are left: a state short runs never reach.
            const int ticks = !ballsOn && rng.Below(3) == 0 ? 20 + rng.Below(300) : 1;
            // Each tick of a run is an event with its own clock, so Shrink can shorten a run of up
            // to 319.
            for (int t = 0; t < ticks; ++t)
                push({ TKind::Tick });
        } else if (r < 60) {
            push({ TKind::Repaint, RandomPart(rng) });
        } else if (r < 75) {
            push({ TKind::Model, {}, Models[rng.Below(3)] });
        } else if (r < 92) {
            push({ ballsOn ? TKind::BallsOff : TKind::BallsOn });
            ballsOn = !ballsOn;
        } else {
            // A launch while the balls already run: the model allows it, and it must hold.
            push({ TKind::BallsOn });
            ballsOn = true;
        }
    }
    return s;
}

std::string Breach(const TPair& pair)
{
    // Each side is checked on its own before the two are compared, so a broken invariant is
    // reported with the side it belongs to and not as a mere difference.
    if (std::string what = InvariantBreach(*pair.Fast, pair.Fast->Surface); !what.empty())
        return "model: " + what;
    if (std::string what = InvariantBreach(*pair.Slow, pair.Slow->Surface); !what.empty())
        return "literal version: " + what;
    return pair.Difference();
}

std::optional<TFailure> Run(const TSequence& sequence)
{
    ScriptedClock::TUse clock;
    TPair pair;
    pair.SetModel(sequence.StartModel);
    pair.BothAt(sequence.CreateClock, [](auto& d) { d.Create(); });
    if (std::string what = Breach(pair); !what.empty())
        return TFailure { -1, what };
    // The window shows only what the canvas records as drawn, so a change it misses would
    // stay off the screen.
    TDrawingSurface& canvas = pair.Fast->Surface;
    std::vector<std::uint32_t> before(canvas.Bits(), canvas.Bits() + TDrawingSurface::Width * TDrawingSurface::Height);
    // The copy above already holds the picture after creation, so damage from creation is taken
    // and dropped here and does not count for the first event.
    canvas.TakeDamage();
    for (std::size_t i = 0; i < sequence.Events.size(); ++i) {
        const TEvent& event = sequence.Events[i];
        pair.BothAt(event.Clock, [&](auto& d) { Apply(d, event); });
        if (std::string what = Breach(pair); !what.empty())
            return TFailure { static_cast<std::ptrdiff_t>(i), what };
        if (std::string what = UndamagedChange(before, canvas); !what.empty())
            return TFailure { static_cast<std::ptrdiff_t>(i), "model: " + what };
        // Reached only when the event passed. Without this refresh the next check would also see
        // this event's changes.
        std::copy(canvas.Bits(), canvas.Bits() + before.size(), before.begin());
    }
    return std::nullopt;
}

TSequence Shrink(const TSequence& sequence, const std::function<bool(const TSequence&)>& fails)
{
    // Every trial replays from creation, so the number of trials is bounded to keep a
    // failing run's report within minutes; the result is still a failing sequence.
    constexpr int MaxTrials = 3000;
    int trials = 0;
    TSequence best = sequence;
    // Ten events are tried in runs of 5, then 2, then 1.
    for (std::size_t chunk = std::max<std::size_t>(best.Events.size() / 2, 1); chunk >= 1; chunk /= 2) {
        // A size is repeated as long as a pass removed something, because an event that was needed
        // before may now be removable.
        for (bool removed = true; removed && trials < MaxTrials;) {
            removed = false;
            for (std::size_t start = 0; start < best.Events.size() && trials < MaxTrials;) {
                TSequence candidate = best;
                const auto from = candidate.Events.begin() + static_cast<std::ptrdiff_t>(start);
                // The last run may be shorter than chunk: with 5 events, chunk 2 and start 4, only
                // one is erased.
                candidate.Events.erase(
                    from, from + static_cast<std::ptrdiff_t>(std::min(chunk, best.Events.size() - start)));
                ++trials;
                if (fails(candidate)) {
                    // Start stays where it is, as the events after the removed run have moved down
                    // to it.
                    best = std::move(candidate);
                    removed = true;
                } else {
                    start += chunk;
                }
            }
        }
        if (chunk == 1)
            break;
    }
    return best;
}

std::string Describe(const TSequence& sequence, std::ptrdiff_t event)
{
    std::ostringstream out;
    // The negative test comes first, so -1 is not cast to a huge index. A position past the end is
    // also described as creation.
    if (event < 0 || static_cast<std::size_t>(event) >= sequence.Events.size()) {
        out << "creation under model " << ModelName(sequence.StartModel) << ", clock " << sequence.CreateClock;
        return out.str();
    }
    const TEvent& e = sequence.Events[static_cast<std::size_t>(event)];
    // This is the index from generation, as in replay keys; after shrinking it can differ from the
    // position passed in.
    out << "#" << e.Index << " ";
    switch (e.Kind) {
    case TKind::Tick:
        out << "tick";
        break;
    case TKind::Repaint:
        out << "repaint of (" << e.Part.Left << ", " << e.Part.Top << ") to (" << e.Part.Right << ", " << e.Part.Bottom
            << ")";
        break;
    case TKind::BallsOff:
        out << "balls off";
        break;
    case TKind::BallsOn:
        out << "balls on (launch)";
        break;
    case TKind::Model:
        out << "model " << ModelName(e.Model);
        break;
    }
    out << ", clock " << e.Clock;
    return out.str();
}

std::string Describe(const TSequence& sequence)
{
    std::string text = "seed " + std::to_string(sequence.Seed) + ": " + Describe(sequence, -1);
    for (std::size_t i = 0; i < sequence.Events.size(); ++i)
        text += "\n  " + Describe(sequence, static_cast<std::ptrdiff_t>(i));
    return text;
}

std::string ReplayKey(const TSequence& sequence)
{
    std::string key = std::to_string(sequence.Seed);
    // A generated sequence has at least 30 events, so an emptied one is not taken for whole and
    // gets the key "seed:" with no indices.
    bool whole = Generate(sequence.Seed).Events.size() == sequence.Events.size();
    for (std::size_t i = 0; whole && i < sequence.Events.size(); ++i)
        whole = sequence.Events[i].Index == i;
    if (whole)
        return key;
    key += ":";
    for (std::size_t i = 0; i < sequence.Events.size(); ++i) {
        if (i > 0)
            key += ',';
        key += std::to_string(sequence.Events[i].Index);
    }
    return key;
}

std::optional<TSequence> ParseReplay(const std::string& key)
{
    const char* text = key.c_str();
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an earlier error would
    // make a good seed look bad.
    errno = 0;
    // Base 0 also takes hexadecimal, so 0x1F is seed 31; a leading zero means octal.
    const std::uint64_t seed = std::strtoull(text, &end, 0);
    if (end == text || errno != 0)
        return std::nullopt;
    TSequence whole = Generate(seed);
    if (*end == '\0')
        return whole;
    if (*end != ':')
        return std::nullopt;
    TSequence part = whole;
    part.Events.clear();
    for (const char* p = end + 1; *p != '\0';) {
        // An index too large for the type comes back as the largest value, which the range test
        // below refuses.
        const unsigned long index = std::strtoul(p, &end, 10);
        if (end == p || index >= whole.Events.size())
            return std::nullopt;
        // Events follow the key's order, and an index given twice is run twice.
        part.Events.push_back(whole.Events[index]);
        p = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0')
            return std::nullopt;
    }
    return part;
}
} // namespace RandomEvents
