// SPDX-License-Identifier: MIT
#pragma once

#include "FireModel.h"
#include "ForeignWindow.h"
#include "Timer.h"

#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <optional>

// The fire as a screensaver's hack: the window's model at the window's pace, on a canvas of its
// own that a window not ours shows scaled; the event loop runs only the timer and the X link.
class TScreenHack final : public QObject, public TFireModel {
    Q_OBJECT
public:
    TScreenHack(std::unique_ptr<TForeignWindow> target, int model, bool ballsOn);

    /// The balls move and stamp on each tick.
    bool BallsOn { true };
    /// The next tick fills the canvas black before its pass.
    bool ClearPending { true };

    /// One tick, as the main window's: the first one clears the canvas, then one pass, then
    /// every ball moves; then the window shows what changed.
    void Tick();

    /// The program's exit code once the window has gone or the display was lost.
    const std::optional<int>& ExitCode() const { return Ending; }

    TDrawingSurface& DrawingSurface() override { return Canvas; }
    int ModelIndex() const override { return Model; }

private:
    /// Handles what the X server sent; ends the event loop when the window has gone.
    void Follow();
    void End(int code);

    std::unique_ptr<TForeignWindow> Target;
    int Model { MultiPhaseShift };
    TDrawingSurface Canvas;
    TTimer Timer { this };
    QSocketNotifier Connection;
    std::optional<int> Ending;
};
