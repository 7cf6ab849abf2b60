// SPDX-License-Identifier: MIT
#include "Timer.h"

#include <algorithm>
#include <system_error>

#include <sys/timerfd.h>
#include <unistd.h>

using std::chrono::steady_clock;

steady_clock::time_point NextTickDeadline(
    steady_clock::time_point deadline, steady_clock::time_point now, std::chrono::nanoseconds period)
{
    // Adding the period to the previous deadline, not to the moment the tick ran, is what
    // keeps the pace from drifting.
    return std::max(deadline + period, now);
}

TTimer::TTimer(QObject* parent)
    : QObject(parent)
    // The steady clock is CLOCK_MONOTONIC, so its time points are the kernel timer's deadlines.
    , File(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (File < 0)
        throw std::system_error(errno, std::system_category(), "timerfd_create");
    Expiry.setParent(this);
    Expiry.setSocket(File);
    Expiry.setEnabled(true);
    connect(&Expiry, &QSocketNotifier::activated, this, &TTimer::Expired);
}

TTimer::~TTimer()
{
    Expiry.setEnabled(false);
    close(File);
}

void TTimer::SetInterval(int milliseconds)
{
    IntervalMs = std::max(milliseconds, 0);
    if (IsEnabled) {
        Deadline = Now() + Period();
        Arm();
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
        const itimerspec stop {};
        timerfd_settime(File, 0, &stop, nullptr);
        return;
    }
    Deadline = Now() + Period();
    Arm();
}

void TTimer::Expired()
{
    // Reading takes the expiry away; nothing to read means a stop came in between.
    std::uint64_t expiries = 0;
    if (read(File, &expiries, sizeof expiries) == sizeof expiries)
        Due();
}

void TTimer::Due()
{
    if (!IsEnabled)
        return;
    // The next tick is armed only after the handler has returned, so ticks never overlap,
    // even if the handler runs an event loop of its own.
    const std::uint64_t armings = Armings;
    emit Tick();
    if (!IsEnabled || Armings != armings)
        return; // the handler stopped the timer or restarted it with a new schedule
    Deadline = NextTickDeadline(Deadline, Now(), Period());
    Arm();
}

void TTimer::Arm()
{
    ++Armings;
    const auto since = Deadline.time_since_epoch();
    itimerspec due {};
    due.it_value.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    due.it_value.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since % std::chrono::seconds(1)).count());
    // A deadline of zero would disarm the timer; any moment in the past expires it at once.
    if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0)
        due.it_value.tv_nsec = 1;
    timerfd_settime(File, TFD_TIMER_ABSTIME, &due, nullptr);
}
