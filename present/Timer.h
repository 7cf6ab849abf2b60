// SPDX-License-Identifier: MIT
#pragma once

#include "Pace.h"

#include <QObject>
#include <QSocketNotifier>

#include <chrono>
#include <cstdint>

// The fire's timer: at most TicksPerSecond ticks, on a steady-clock schedule in which a late
// tick delays the next, from a kernel timer armed for each deadline, which allocates nothing.

/// When the tick after one that was due at `deadline` is due, given that the handler of that
/// tick has just returned at `now`: one period later, or at once if that moment has already
/// passed. Ticks missed while the handler ran are dropped, never caught up.
std::chrono::steady_clock::time_point NextTickDeadline(std::chrono::steady_clock::time_point deadline,
    std::chrono::steady_clock::time_point now, std::chrono::nanoseconds period);

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);
    ~TTimer() override;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    /// Asks for ticks this many milliseconds apart; they come no faster than TicksPerSecond.
    void SetInterval(int milliseconds);
    /// The interval asked for, in milliseconds.
    int Interval() const { return IntervalMs; }
    /// The time between ticks that the timer keeps: the interval, or the shortest period if longer.
    std::chrono::nanoseconds Period() const;

    /// Starts the ticks (the first one a period from now) or stops them.
    void SetEnabled(bool enabled);
    bool Enabled() const { return IsEnabled; }

signals:
    /// A tick is due.
    void Tick();

private:
    friend struct TTimerProbe; // the tests' way to run a due tick at a moment of their choosing

    /// The kernel timer has expired.
    void Expired();
    /// Runs the tick that is due and arms the next one.
    void Due();
    void Arm();

    int File { -1 }; // the kernel timer
    QSocketNotifier Expiry { QSocketNotifier::Read };
    std::chrono::steady_clock::time_point (*Now)() { &std::chrono::steady_clock::now };
    int IntervalMs { 1000 };
    bool IsEnabled { false };
    std::uint64_t Armings { 0 };
    std::chrono::steady_clock::time_point Deadline {};
};
