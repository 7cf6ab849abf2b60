// SPDX-License-Identifier: MIT
#include "ScreenHack.h"

#include "DisplayCheck.h"
#include "StartGuard.h"

#include <QCoreApplication>

#include <cstdlib>
#include <string>

// Runs the fire in a foreign window: the timer drives a model pass and shows its damage, the
// notifier wakes Follow for X events, and both paths reach End when the window or display goes.
// Target must be declared before Connection, which takes its socket.
TScreenHack::TScreenHack(std::unique_ptr<TForeignWindow> target, int model, bool ballsOn)
    : Target(std::move(target))
    , Model(model)
    , Connection(Target->Descriptor(), QSocketNotifier::Read)
{
    InitSimulation();
    BallsOn = ballsOn;
    connect(&Connection, &QSocketNotifier::activated, this, &TScreenHack::Follow);
    connect(&Timer, &TTimer::Tick, this, &TScreenHack::Tick);
    Timer.SetInterval(1);
    Follow(); // places and draws the picture
    Timer.SetEnabled(true);
}

void TScreenHack::Tick()
{
    RunTick(ClearPending, BallsOn);
    Target->Show(Canvas, Canvas.TakeDamage());
    // Waiting for the server's replies reads its events too, past the socket notifier.
    Follow();
}

void TScreenHack::Follow()
{
    switch (Target->HandleEvents(Canvas)) {
    case TForeignWindow::TState::Showing:
        return;
    case TForeignWindow::TState::Destroyed:
        End(0);
        return;
    case TForeignWindow::TState::ConnectionLost:
        if (!Ending)
            PrintError("lost the connection to the X display");
        End(DisplayFailureExitCode);
        return;
    }
}

void TScreenHack::End(int code)
{
    Timer.SetEnabled(false);
    Connection.setEnabled(false);
    // Later calls keep the first code, so a destroyed window still ends with 0 if the connection
    // then drops.
    if (!Ending)
        Ending = code;
    // This has no effect until the event loop runs; a later Follow repeats it.
    QCoreApplication::exit(*Ending);
}
