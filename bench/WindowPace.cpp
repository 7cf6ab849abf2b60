// SPDX-License-Identifier: MIT
// Measures the pace of the real main window: runs it (offscreen unless a platform is named)
// for a few seconds and reports the ticks per second it achieved against the 64 it keeps,
// the spread of the gaps between ticks, and then the time one tick's handler takes.
//
//   window_pace [seconds]

#include "Timer.h"
#include "Unit1.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    QApplication application(argc, argv);
    const auto form = std::make_unique<TForm1>();
    form->show();

    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> ticks;
    ticks.reserve(static_cast<std::size_t>(seconds * TicksPerSecond * 2) + 16);
    QObject::connect(&form->Timer1, &TTimer::Tick, form.get(), [&] { ticks.push_back(Clock::now()); });
    const auto start = Clock::now();
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &application, &QCoreApplication::quit);
    QApplication::exec();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> gaps;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
    std::sort(gaps.begin(), gaps.end());

    // The cost of one tick, measured directly: the handler over the fire as it now burns.
    constexpr int Samples = 200;
    const auto costStart = Clock::now();
    for (int i = 0; i < Samples; ++i)
        form->Timer1Timer(&form->Timer1);
    const double tickMs = std::chrono::duration<double, std::milli>(Clock::now() - costStart).count() / Samples;

    // The rate from the first tick to the last, where the schedule alone decides.
    const double span = ticks.size() > 1 ? std::chrono::duration<double>(ticks.back() - ticks.front()).count() : 0;
    std::printf("window pace over %.2f s: %zu ticks, %.3f per second (the pace kept: %d)\n", elapsed, ticks.size(),
        span > 0 ? (ticks.size() - 1) / span : 0.0, TicksPerSecond);
    if (!gaps.empty())
        std::printf("gaps between ticks: min %.2f ms, median %.2f ms, max %.2f ms (period %.3f ms)\n", gaps.front(),
            gaps[gaps.size() / 2], gaps.back(), std::chrono::duration<double, std::milli>(ShortestTickPeriod).count());
    std::printf("one tick (pass and 16 ball moves) costs %.3f ms, %.1f%% of the period\n", tickMs,
        100.0 * tickMs / std::chrono::duration<double, std::milli>(ShortestTickPeriod).count());
    return 0;
}
