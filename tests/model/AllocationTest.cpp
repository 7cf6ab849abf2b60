// SPDX-License-Identifier: MIT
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

// Hands p to the outside world, so that the compiler cannot leave out the allocation.
void* volatile Sink = nullptr;
template <typename T> T* Kept(T* p)
{
    Sink = p;
    return p;
}
} // namespace

void* operator new(std::size_t size)
{
    ++Allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Over-aligned types (alignas above 16, as vector buffers may be) come here rather than to
// the plain form, which the fault of counting only that form would miss.
void* operator new(std::size_t size, std::align_val_t align)
{
    ++Allocations;
    const auto alignment = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
// The nothrow forms count through the forms above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size, align);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept
{
    return operator new(size, align, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {
struct alignas(64) TAligned {
    char Bytes[64];
};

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

// The counter must see every kind of allocation it is there to catch, or the test above
// proves nothing for that kind.
TEST(AllocationTest, CounterSeesEveryKindOfAllocation)
{
    struct TKind {
        const char* Name;
        void (*Allocate)();
    } const kinds[] = {
        { "new", [] { delete Kept(new int(7)); } },
        { "new[]", [] { delete[] Kept(new int[3]); } },
        { "nothrow new", [] { delete Kept(new (std::nothrow) int(7)); } },
        { "nothrow new[]", [] { delete[] Kept(new (std::nothrow) int[3]); } },
        { "aligned new", [] { delete Kept(new TAligned); } },
        { "aligned new[]", [] { delete[] Kept(new TAligned[2]); } },
        { "aligned nothrow new", [] { delete Kept(new (std::nothrow) TAligned); } },
        { "make_unique", [] { Kept(std::make_unique<int>(7).get()); } },
    };
    for (const TKind& kind : kinds) {
        const long before = Allocations;
        kind.Allocate();
        EXPECT_EQ(Allocations - before, 1) << kind.Name;
    }
}
} // namespace
