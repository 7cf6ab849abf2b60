// Counts every heap allocation the program makes, so that a test can show that running
// the effect makes none. This replaces the global allocation functions for this test
// program only.

#include "FireHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

namespace {
long Allocations = 0;
}

void* operator new(std::size_t size)
{
    ++Allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {
// Everything the window does to the effect while it runs, through the same handlers:
// ticks with the balls on and off, relaunches, both models and none, whole and partial
// repaints. A hidden allocation (a growing buffer, a container in a stamp, a lazily built
// table) would show up here as a count above zero.
TEST(AllocationTest, RunningTheEffectAllocatesNothing)
{
    ScriptedClock::TUse clock;
    auto fire = std::make_unique<TTestFire>();
    fire->VerifyHotRows = false;
    TDriver<TTestFire> driver { *fire };
    driver.Create();
    driver.Tick(); // the first tick may build the model's one-time tables

    const long before = Allocations;
    for (int round = 0; round < 3; ++round) {
        fire->Model = round == 2 ? NoModel : round;
        for (int i = 0; i < 400; ++i)
            driver.Tick();
        driver.Repaint(TDrawingSurface::Whole);
        driver.Repaint({ 40, 300, 200, 520 });
        driver.SetBalls(false);
        for (int i = 0; i < 200; ++i)
            driver.Tick();
        driver.SetBalls(true);
    }
    EXPECT_EQ(Allocations - before, 0);
}

// The counter must see the allocations it is there to catch, or the test above proves nothing.
TEST(AllocationTest, CounterSeesAllocations)
{
    const long before = Allocations;
    auto probe = std::make_unique<int>(7);
    EXPECT_EQ(Allocations - before, 1);
}
} // namespace
