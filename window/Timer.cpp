#include "Timer.h"

#include <algorithm>

using std::chrono::steady_clock;

steady_clock::time_point NextTickDeadline(
    steady_clock::time_point deadline, steady_clock::time_point now, std::chrono::nanoseconds period)
{
    // Adding the period to the previous deadline, not to the moment the tick ran, is what
    // keeps the pace from drifting: the 15.625 ms period comes out as waits of 15 and 16 ms.
    return std::max(deadline + period, now);
}

int MillisecondsUntil(steady_clock::time_point deadline, steady_clock::time_point now)
{
    if (deadline <= now)
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
}

TTimer::TTimer(QObject* parent)
    : QObject(parent)
    , Clock(this)
{
    // A coarse timer may fire up to 5% late; the schedule needs millisecond accuracy.
    Clock.setTimerType(Qt::PreciseTimer);
    Clock.setSingleShot(true);
    connect(&Clock, &QTimer::timeout, this, &TTimer::Due);
}

void TTimer::SetInterval(int milliseconds)
{
    IntervalMs = std::max(milliseconds, 0);
    if (IsEnabled) {
        const auto now = steady_clock::now();
        Deadline = now + Period();
        Arm(now);
    }
}

std::chrono::nanoseconds TTimer::Period() const
{
    return std::max<std::chrono::nanoseconds>(std::chrono::milliseconds(IntervalMs), ShortestTickPeriod);
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled)
        return;
    IsEnabled = enabled;
    if (!enabled) {
        Clock.stop();
        return;
    }
    const auto now = steady_clock::now();
    Deadline = now + Period();
    Arm(now);
}

void TTimer::Due()
{
    // The next tick is armed only after the handler has returned, so ticks never overlap,
    // even if the handler runs an event loop of its own.
    emit Tick();
    if (!IsEnabled || Clock.isActive())
        return; // the handler stopped the timer or restarted it with a new schedule
    const auto now = steady_clock::now();
    Deadline = NextTickDeadline(Deadline, now, Period());
    Arm(now);
}

void TTimer::Arm(steady_clock::time_point now) { Clock.start(MillisecondsUntil(Deadline, now)); }
