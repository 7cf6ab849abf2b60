// SPDX-License-Identifier: MIT
#include "TimerProbe.h"
#include "Timer.h"
#include "Unit1.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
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

namespace {
steady_clock::time_point FakeNow {};
steady_clock::time_point ReadFakeNow() { return FakeNow; }
} // namespace

// Catches a timer that arms its next tick from anything but the schedule: from the moment the
// handler returned (drift), without the catch-up rule, over a new schedule that the handler
// itself set, or at all once the handler stopped it; and a period that follows a 1 ms request
// instead of the 64-per-second floor, or ignores a longer request.
TEST(TimerSchedule, ArmsEachTickFromTheScheduleAfterItsHandler)
{
    TTimer timer;
    TTimerProbe::UseClock(timer, ReadFakeNow);
    const steady_clock::time_point start = steady_clock::time_point {} + 1h;
    FakeNow = start;
    timer.SetInterval(1);
    EXPECT_EQ(timer.Period(), ShortestTickPeriod);
    timer.SetEnabled(true);
    EXPECT_EQ(TTimerProbe::Deadline(timer), start + ShortestTickPeriod);

    // What the handler does on each tick.
    int ticks = 0;
    std::function<void()> during = [] {};
    QObject::connect(&timer, &TTimer::Tick, [&] {
        ++ticks;
        during();
    });
    const auto runAt = [&](steady_clock::time_point moment) {
        FakeNow = moment;
        TTimerProbe::RunDueTick(timer);
    };

    runAt(start + ShortestTickPeriod + 900us);
    EXPECT_EQ(TTimerProbe::Deadline(timer), start + 2 * ShortestTickPeriod) << "drifts";
    const auto overran = start + 5 * ShortestTickPeriod + 2ms;
    runAt(overran);
    EXPECT_EQ(TTimerProbe::Deadline(timer), overran) << "catches up or waits";
    runAt(overran + 1ms);
    EXPECT_EQ(TTimerProbe::Deadline(timer), overran + ShortestTickPeriod);

    during = [&] { timer.SetInterval(100); };
    const auto restarted = overran + ShortestTickPeriod + 3ms;
    runAt(restarted);
    EXPECT_EQ(TTimerProbe::Deadline(timer), restarted + 100ms) << "overrides the handler's new schedule";
    EXPECT_EQ(timer.Period(), 100ms);

    during = [&] { timer.SetEnabled(false); };
    runAt(restarted + 100ms);
    during = [] {};
    runAt(restarted + 200ms);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(ticks, 5) << "ticks while stopped";
}

// Catches a timer whose kernel timer is not armed, not watched, or armed for the wrong moment:
// on the real clock, the window's timer (enabled from creation, asked for 1 ms) delivers
// ticks, none before it is due.
TEST(TimerSchedule, WindowTimerTicksFromCreationNeverEarly)
{
    const auto form = std::make_unique<TForm1>();
    ASSERT_TRUE(form->Timer1.Enabled());
    EXPECT_EQ(form->Timer1.Interval(), 1);
    int ticks = 0;
    int early = 0;
    QObject::connect(&form->Timer1, &TTimer::Tick, [&] {
        ++ticks;
        early += steady_clock::now() < TTimerProbe::Deadline(form->Timer1);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
    EXPECT_EQ(early, 0);
}
