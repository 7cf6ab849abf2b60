// SPDX-License-Identifier: MIT
// What a person sees must not depend on the machine: the same scripted run gives the
// same heat, pixels and ball positions on every architecture the program is built for.

#include "FireHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {
// FNV-1a, 64 bits, over 32-bit words.
class TDigest {
public:
    void Add(std::uint32_t word)
    {
        for (int i = 0; i < 4; ++i, word >>= 8) {
            Value ^= word & 0xFFu;
            Value *= 0x100000001B3u;
        }
    }
    std::string Hex() const
    {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Value));
        return text;
    }

private:
    std::uint64_t Value { 0xCBF29CE484222325u };
};

// Every heat value (margin included), every pixel, and each ball's position, radii and
// radius steps. The angles are left out on purpose: where long double is not the 80-bit
// extended format their last bits differ, and only what they round to may be compared.
std::string VisibleDigest(const TTestFire& fire)
{
    TDigest digest;
    const THeatField& heat = fire.Heat;
    for (const THeatValue v : heat.Cells)
        digest.Add(static_cast<std::uint32_t>(v));
    const std::uint32_t* pixels = fire.Surface.Bits();
    for (int i = 0; i < TDrawingSurface::Width * TDrawingSurface::Height; ++i)
        digest.Add(pixels[i]);
    for (const TBall& b : fire.Balls.Items)
        for (const std::int32_t v : { b.X, b.Y, b.RadiusX, b.RadiusY, b.RadiusStepX, b.RadiusStepY })
            digest.Add(static_cast<std::uint32_t>(v));
    return digest.Hex();
}

struct TCheckpoint {
    int Tick;
    const char* Digest;
};

// The digests of an x86-64 build (80-bit long double, SSE2 pass). An arm64 build, whose
// long double is binary128 and whose pass is another path, must reach the very same ones.
// The run covers both models, a whole repaint and balls switched off and on again.
constexpr TCheckpoint Checkpoints[] = {
    { 1000, "8f60f463a3ff5b89" },
    { 2000, "93b4ffc7cd473af5" },
    { 3000, "4ad8520c862d656b" },
};

TEST(VisibleDigest, ScriptedRunLooksTheSameOnEveryMachine)
{
    ScriptedClock::TUse clock(12345);
    auto fire = std::make_unique<TTestFire>();
    TDriver<TTestFire> driver { *fire };
    fire->Model = MultiPhaseShift;
    driver.Create();
    int tick = 0;
    for (const TCheckpoint& checkpoint : Checkpoints) {
        for (; tick < checkpoint.Tick; ++tick) {
            if (tick == 1000)
                fire->Model = Circular;
            if (tick == 1500)
                driver.Repaint(TDrawingSurface::Whole);
            if (tick == 2000)
                driver.SetBalls(false);
            if (tick == 2100) {
                fire->Model = MultiPhaseShift;
                driver.SetBalls(true);
            }
            driver.Tick();
        }
        EXPECT_EQ(VisibleDigest(*fire), checkpoint.Digest) << "after tick " << tick;
    }
}
} // namespace
