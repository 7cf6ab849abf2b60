// SPDX-License-Identifier: MIT
// No allocation on the way of a running tick of the real window, on an X server and on a Wayland
// compositor, but libxcb's reply that the server has read the puts, and libwayland's requests.

#include "Unit1.h"
#include "XcbReply.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <link.h>
#include <poll.h>
#include <unistd.h>
#ifdef ARDELUME_WAYLAND_PRESENTER
#include <wayland-client.h>
#endif
#include <xcb/xcb.h>

// This program replaces malloc and its relatives for itself, so that an allocation by any
// library (Qt's, glib's, libxcb's, operator new's) is counted, and tells libxcb's and
// libwayland's apart by the address the call came from: libxcb reads every reply into memory
// of its own, libwayland builds each request so. It is not built with the sanitizers, which
// own malloc there.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {
std::atomic<long> Allocations { 0 };
std::atomic<long> XcbAllocations { 0 };
std::atomic<long> WaylandAllocations { 0 };
// libxcb's and libwayland-client's code, as loaded in this process.
std::uintptr_t XcbFirst = 0;
std::uintptr_t XcbLast = 0;
std::uintptr_t WaylandFirst = 0;
std::uintptr_t WaylandLast = 0;

// What each counted tick allocated (from the end of the tick before it to its own end), and
// the sizes of the first of libxcb's allocations, which tell a reply from an event.
constexpr int RecordedTicks = 64;
constexpr int RecordedSizes = 8;
struct TTickAllocations {
    long Ours = 0;
    long Xcbs = 0;
    std::array<std::size_t, RecordedSizes> XcbSizes {};
};
std::array<TTickAllocations, RecordedTicks> PerTick {};
// The tick being recorded, or -1; only the main thread writes it or reads it.
int RecordedTick = -1;

// Only the main thread, where the ticks run, is counted: Qt's X event reader thread runs
// beside it and allocates for whatever the server sends, at times of its own.
bool OnMainThread()
{
    static thread_local const bool main = gettid() == getpid();
    return main;
}

void Count(const void* caller, std::size_t size)
{
    if (!OnMainThread())
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    if (at >= WaylandFirst && at < WaylandLast) {
        WaylandAllocations.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const bool xcb = at >= XcbFirst && at < XcbLast;
    (xcb ? XcbAllocations : Allocations).fetch_add(1, std::memory_order_relaxed);
    if (RecordedTick < 0)
        return;
    TTickAllocations& tick = PerTick[static_cast<std::size_t>(RecordedTick)];
    if (!xcb) {
        ++tick.Ours;
        return;
    }
    if (tick.Xcbs < RecordedSizes)
        tick.XcbSizes[static_cast<std::size_t>(tick.Xcbs)] = size;
    ++tick.Xcbs;
}

struct TCodeRange {
    std::uintptr_t Symbol;
    std::uintptr_t First;
    std::uintptr_t Last;
};

/// Finds where the code that holds `symbol` lies, first to last byte of its loaded segment.
void FindCode(const void* symbol, std::uintptr_t& first, std::uintptr_t& last)
{
    TCodeRange range { reinterpret_cast<std::uintptr_t>(symbol), 0, 0 };
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& range = *static_cast<TCodeRange*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const std::uintptr_t first = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && range.Symbol >= first && range.Symbol < first + segment.p_memsz) {
                    range.First = first;
                    range.Last = first + segment.p_memsz;
                    return 1;
                }
            }
            return 0;
        },
        &range);
    first = range.First;
    last = range.Last;
}

void FindXcb() { FindCode(reinterpret_cast<const void*>(&xcb_connect), XcbFirst, XcbLast); }
#ifdef ARDELUME_WAYLAND_PRESENTER
void FindWayland() { FindCode(reinterpret_cast<const void*>(&wl_proxy_marshal_flags), WaylandFirst, WaylandLast); }
#endif
} // namespace

extern "C" {
void* malloc(std::size_t size)
{
    Count(__builtin_return_address(0), size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    Count(__builtin_return_address(0), count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    Count(__builtin_return_address(0), size);
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    Count(__builtin_return_address(0), size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    Count(__builtin_return_address(0), size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** p, std::size_t alignment, std::size_t size)
{
    Count(__builtin_return_address(0), size);
    *p = __libc_memalign(alignment, size);
    return *p ? 0 : ENOMEM;
}
}

namespace {
/// How many allocations libxcb makes for one reply from the X server (the reply itself and
/// its bookkeeping), measured on a round trip like the presenter's: on a connection of its
/// own that no other thread reads, the reply is sent for, left to arrive, and read later.
long XcbAllocationsPerReply()
{
    const TXcbConnection own = ConnectToDisplay();
    xcb_connection_t* const connection = own.get();
    if (!connection)
        return 0;
    const auto roundTrip = [connection] {
        const unsigned int sequence = SendReadCheck(connection);
        pollfd socket { xcb_get_file_descriptor(connection), POLLIN, 0 };
        poll(&socket, 1, 1000);
        TakeReadCheck(connection, sequence);
    };
    roundTrip();
    const long before = XcbAllocations;
    roundTrip();
    return XcbAllocations - before;
}

/// Runs the event loop until a tick handler ends it, or gives up with 99 after 20 s.
int RunTicks()
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    return QApplication::exec();
}

// The counters must see what they are there to catch, each on its side, or the test below
// proves nothing: operator new and malloc from our code count as ours, a reply from the X
// server as libxcb's, and only as libxcb's.
TEST(TickAllocation, CountersTellLibxcbsRepliesApart)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    FindXcb();
    ASSERT_LT(XcbFirst, XcbLast);

    const long ours = Allocations;
    auto probe = std::make_unique<int>(7);
    std::free(std::malloc(16));
    EXPECT_EQ(Allocations - ours, 2);
    const long beforeReply = Allocations;
    EXPECT_GE(XcbAllocationsPerReply(), 1);
    EXPECT_EQ(Allocations, beforeReply);
}

/// The ticks that allocated more than `most` times in libxcb, each with the sizes of what
/// libxcb allocated (a reply of the presenter's is 32 bytes, an event 36).
std::string TicksAbove(long most)
{
    std::string ticks;
    for (std::size_t i = 0; i < PerTick.size(); ++i) {
        const TTickAllocations& tick = PerTick[i];
        if (tick.Xcbs <= most)
            continue;
        ticks += "\n  tick ";
        ticks += std::to_string(i + 1);
        ticks += ": ";
        ticks += std::to_string(tick.Xcbs);
        ticks += " (bytes:";
        for (long k = 0; k < std::min<long>(tick.Xcbs, RecordedSizes); ++k) {
            ticks += ' ';
            ticks += std::to_string(tick.XcbSizes[static_cast<std::size_t>(k)]);
        }
        ticks += tick.Xcbs > RecordedSizes ? " ...)" : ")";
    }
    return ticks;
}

// Catches an allocation anywhere on the way of a running tick: a timer re-armed through Qt's
// timer registry (a QTimer or QBasicTimer start allocates its entry), a container in the
// handler, a request built in memory by the presenter, or an event that the tick posts. The
// window runs its own timer in the event loop for a second, after its first ticks have made
// what is made once (the presenter, its graphics context, the model's tables). What libxcb
// allocates is left: one reply a tick, the one that says that the server has read the tick's
// puts. Now and then Qt asks the server for something on its own connection, on the main
// thread and with nothing allocated of its own (a window property, which the server says has
// changed: under load the window's first notices come late), and libxcb allocates for that
// too, on some tick or other; a fault of ours shows on every tick. So a few ticks may go
// above one reply, and they are named.
TEST(TickAllocation, RunningTicksAllocateNothingButLibxcbsReplies)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    FindXcb();
    const long perReply = XcbAllocationsPerReply();
    const auto form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    constexpr int FirstCounted = 16;
    constexpr int Counted = TicksPerSecond;
    static_assert(Counted == RecordedTicks);
    constexpr int MostTicksAboveOneReply = Counted / 8;
    int ticks = 0;
    // Connected after the window's own handlers, so that each count falls between whole ticks.
    QObject::connect(&form->Timer1, &TTimer::Tick, [&] {
        ++ticks;
        if (ticks >= FirstCounted && ticks < FirstCounted + Counted) {
            RecordedTick = ticks - FirstCounted;
        } else if (ticks == FirstCounted + Counted) {
            RecordedTick = -1;
            QCoreApplication::exit(0);
        }
    });
    ASSERT_EQ(RunTicks(), 0) << "the window did not tick " << FirstCounted + Counted << " times";

    long ours = 0;
    long xcbs = 0;
    std::string oursAt;
    int aboveOneReply = 0;
    for (std::size_t i = 0; i < PerTick.size(); ++i) {
        ours += PerTick[i].Ours;
        xcbs += PerTick[i].Xcbs;
        if (PerTick[i].Ours > 0) {
            oursAt += ' ';
            oursAt += std::to_string(i + 1);
        }
        aboveOneReply += PerTick[i].Xcbs > perReply ? 1 : 0;
    }
    EXPECT_EQ(ours, 0) << "allocations outside libxcb in " << Counted << " ticks, at ticks" << oursAt;
    EXPECT_GT(xcbs, 0) << "no reply read: the ticks did not go straight to the X window";
    EXPECT_LE(aboveOneReply, MostTicksAboveOneReply)
        << "more than one reply a tick, at " << perReply << " allocations a reply, in " << aboveOneReply << " of "
        << Counted << " ticks:" << TicksAbove(perReply);
    if (aboveOneReply > 0)
        std::printf("libxcb read more than one reply in %d of %d ticks:%s\n", aboveOneReply, Counted,
            TicksAbove(perReply).c_str());
}

#ifdef ARDELUME_WAYLAND_PRESENTER
// The same on Wayland, where a tick ends in a commit on the paint box's own subsurface. What
// libwayland allocates is left: a request's message (attach, one damage a run of stripes,
// commit) and an event's (the release of the buffer shown before).
TEST(TickAllocationOnWayland, RunningTicksAllocateNothingButLibwaylands)
{
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    FindWayland();
    ASSERT_LT(WaylandFirst, WaylandLast);
    const auto form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    constexpr int FirstCounted = 16;
    constexpr int Counted = TicksPerSecond;
    int ticks = 0;
    long ours = 0;
    long waylands = 0;
    QObject::connect(&form->Timer1, &TTimer::Tick, [&] {
        ++ticks;
        if (ticks == FirstCounted) {
            ours = Allocations;
            waylands = WaylandAllocations;
        } else if (ticks == FirstCounted + Counted) {
            ours = Allocations - ours;
            waylands = WaylandAllocations - waylands;
            QCoreApplication::exit(0);
        }
    });
    ASSERT_EQ(RunTicks(), 0) << "the window did not tick " << FirstCounted + Counted << " times";
    EXPECT_EQ(ours, 0) << "allocations outside libwayland in " << Counted << " ticks";
    EXPECT_GT(waylands, 0) << "no request sent: the ticks did not go to the compositor";
    // Attach, commit, one damage for each run of stripes (at most every other stripe starts
    // one), and the release read.
    constexpr long MostPerTick = 3 + (TDamage::Stripes + 1) / 2;
    EXPECT_LE(waylands, MostPerTick * Counted) << "more messages than a tick's requests and events";
}
#endif
} // namespace
