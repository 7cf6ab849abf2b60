// SPDX-License-Identifier: MIT
// The running window on a real X server, where a tick is the timer, the handler, the pass,
// the ball moves and the presenter's put straight into the X window: none of it may allocate.
// What is left is libxcb's: it reads every reply from the X server into memory of its own
// (here the reply that says the server has read the last put), and that is counted apart.
//
// This program replaces malloc and its relatives for itself, so that an allocation by any
// library (Qt's, glib's, libxcb's, operator new's) is counted, and tells libxcb's apart by
// the address the call came from. It is not built with the sanitizers, which own malloc there.

#include "Unit1.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <link.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> // xcb_poll_for_reply

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {
std::atomic<long> Allocations { 0 };
std::atomic<long> XcbAllocations { 0 };
// libxcb's code, as loaded in this process.
std::uintptr_t XcbFirst = 0;
std::uintptr_t XcbLast = 0;

// Only the main thread, where the ticks run, is counted: Qt's X event reader thread runs
// beside it and allocates for whatever the server sends, at times of its own.
bool OnMainThread()
{
    static thread_local const bool main = gettid() == getpid();
    return main;
}

void Count(const void* caller)
{
    if (!OnMainThread())
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    (at >= XcbFirst && at < XcbLast ? XcbAllocations : Allocations).fetch_add(1, std::memory_order_relaxed);
}

/// Finds where libxcb's code lies, from the loaded object that holds xcb_connect.
void FindXcb()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const std::uintptr_t first = info->dlpi_addr + segment.p_vaddr;
                const auto symbol = reinterpret_cast<std::uintptr_t>(&xcb_connect);
                if (segment.p_type == PT_LOAD && symbol >= first && symbol < first + segment.p_memsz) {
                    XcbFirst = first;
                    XcbLast = first + segment.p_memsz;
                    return 1;
                }
            }
            return 0;
        },
        nullptr);
}
} // namespace

extern "C" {
void* malloc(std::size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** p, std::size_t alignment, std::size_t size)
{
    Count(__builtin_return_address(0));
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
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return 0;
    }
    const auto roundTrip = [connection] {
        const unsigned int sequence = xcb_get_input_focus(connection).sequence;
        xcb_flush(connection);
        pollfd socket { xcb_get_file_descriptor(connection), POLLIN, 0 };
        poll(&socket, 1, 1000);
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!xcb_poll_for_reply(connection, sequence, &reply, &error))
            reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus_cookie_t { sequence }, &error);
        std::free(reply);
        std::free(error);
    };
    roundTrip();
    const long before = XcbAllocations;
    roundTrip();
    const long perReply = XcbAllocations - before;
    xcb_disconnect(connection);
    return perReply;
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

// Catches an allocation anywhere on the way of a running tick: a timer re-armed through Qt's
// timer registry (a QTimer or QBasicTimer start allocates its entry), a container in the
// handler, a request built in memory by the presenter, or an event that the tick posts. The
// window runs its own timer in the event loop for a second, after its first ticks have made
// what is made once (the presenter, its graphics context, the model's tables). What libxcb
// allocates is left: at most one reply a tick, the one that says that the server has read
// the tick's puts.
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
    int ticks = 0;
    long ours = 0;
    long xcbs = 0;
    // Connected after the window's own handlers, so that each count falls between whole ticks.
    QObject::connect(&form->Timer1, &TTimer::Tick, [&] {
        ++ticks;
        if (ticks == FirstCounted) {
            ours = Allocations;
            xcbs = XcbAllocations;
        } else if (ticks == FirstCounted + Counted) {
            ours = Allocations - ours;
            xcbs = XcbAllocations - xcbs;
            QCoreApplication::exit(0);
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    ASSERT_EQ(QApplication::exec(), 0) << "the window did not tick " << FirstCounted + Counted << " times";
    EXPECT_EQ(ours, 0) << "allocations outside libxcb in " << Counted << " ticks";
    EXPECT_GT(xcbs, 0) << "no reply read: the ticks did not go straight to the X window";
    EXPECT_LE(xcbs, perReply * Counted) << "more than one reply a tick, at " << perReply << " allocations a reply";
}
} // namespace
