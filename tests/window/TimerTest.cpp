#include "Timer.h"
#include "Unit1.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using std::chrono::steady_clock;

// Catches a schedule that drifts: 64 ticks whose handlers all return a little late (but
// within the period) must still end exactly one second after the start.
TEST(TimerSchedule, KeepsToTheClockWithoutDrift)
{
    const steady_clock::time_point start {};
    steady_clock::time_point deadline = start + ShortestTickPeriod;
    for (int tick = 1; tick < TicksPerSecond; ++tick) {
        const auto now = deadline + std::chrono::microseconds(100 * (tick % 7) + 900);
        deadline = NextTickDeadline(deadline, now, ShortestTickPeriod);
    }
    EXPECT_EQ(deadline, start + 1s);
}

// Catches catch-up bursts: after a handler that overran several periods, the next tick comes
// at once, and the one after it a whole period later, not the missed ticks back to back.
TEST(TimerSchedule, ALateTickDelaysTheNextWithoutABurst)
{
    const steady_clock::time_point deadline {};
    const auto late = deadline + 3 * ShortestTickPeriod + 2ms;
    const auto next = NextTickDeadline(deadline, late, ShortestTickPeriod);
    EXPECT_EQ(next, late);
    EXPECT_EQ(NextTickDeadline(next, next + 1ms, ShortestTickPeriod), late + ShortestTickPeriod);
}

// Catches waits that round down (a tick before it is due) or go negative, and a period that
// follows a 1 ms request instead of the 64-per-second floor, or ignores a longer request.
TEST(TimerSchedule, WaitsWholeMillisecondsAndNeverTicksFasterThanTheFloor)
{
    const steady_clock::time_point now {};
    EXPECT_EQ(MillisecondsUntil(now + ShortestTickPeriod, now), 16);
    EXPECT_EQ(MillisecondsUntil(now + 15ms, now), 15);
    EXPECT_EQ(MillisecondsUntil(now, now), 0);
    EXPECT_EQ(MillisecondsUntil(now - 5ms, now), 0);

    TTimer timer;
    timer.SetInterval(1);
    EXPECT_EQ(timer.Period(), 15625us);
    timer.SetInterval(100);
    EXPECT_EQ(timer.Period(), 100ms);
}

// Catches a window timer that is coarse (up to 5% late), asked for anything but 1 ms, or
// not running once the window exists.
TEST(TimerSchedule, WindowTimerIsPreciseAndRunsFromCreation)
{
    const auto form = std::make_unique<TForm1>();
    EXPECT_TRUE(form->Timer1.Enabled());
    EXPECT_EQ(form->Timer1.Interval(), 1);
    EXPECT_EQ(form->Timer1.Period(), ShortestTickPeriod);
    const auto* clock = form->Timer1.findChild<QTimer*>();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(clock->isActive());
    EXPECT_LE(clock->interval(), 16);
}
