#pragma once

#include "Pace.h"

#include <QObject>
#include <QTimer>

#include <chrono>

// A repeating QTimer fires as often as it is asked and drifts by its rounding to whole
// milliseconds, so this timer keeps a classic desktop timer's pace instead: never faster
// than TicksPerSecond, on a steady-clock schedule, and with a late tick delaying the next
// one rather than bringing a burst of catch-up ticks.

/// When the tick after one that was due at `deadline` is due, given that the handler of that
/// tick has just returned at `now`: one period later, or at once if that moment has already
/// passed. Ticks missed while the handler ran are dropped, never caught up.
std::chrono::steady_clock::time_point NextTickDeadline(std::chrono::steady_clock::time_point deadline,
    std::chrono::steady_clock::time_point now, std::chrono::nanoseconds period);

/// The wait, in the whole milliseconds a QTimer takes, until `deadline`: rounded up, so that a
/// tick never comes before it is due, and never negative.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline, std::chrono::steady_clock::time_point now);

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);

    /// Asks for ticks this many milliseconds apart; they come no faster than TicksPerSecond.
    void SetInterval(int milliseconds);
    /// The interval asked for, in milliseconds.
    int Interval() const { return IntervalMs; }
    /// The time between ticks that the timer keeps: the interval, or the shortest period if longer.
    std::chrono::nanoseconds Period() const;

    /// Starts the ticks (the first one a period from now) or stops them.
    void SetEnabled(bool enabled);
    bool Enabled() const { return IsEnabled; }

    /// Runs one tick now, as the timer does when a tick is due; the schedule is left alone.
    void RunTick() { emit Tick(); }

signals:
    /// A tick is due.
    void Tick();

private:
    void Due();
    void Arm(std::chrono::steady_clock::time_point now);

    QTimer Clock;
    int IntervalMs { 1000 };
    bool IsEnabled { false };
    std::chrono::steady_clock::time_point Deadline {};
};
