#pragma once

// Drives the model and the literal version the way the main window does, from a scripted
// clock, so that whole runs can be replayed and compared.

#include "DrawingSurface.h"
#include "FireModel.h"
#include "LiteralFire.h"
#include "Random.h"

#include <cstdint>

/// The model with a plain canvas and a settable selection, standing in for the window.
class TTestFire final : public TFireModel {
public:
    TDrawingSurface Surface;
    int Model { MultiPhaseShift };

    TDrawingSurface& DrawingSurface() override { return Surface; }
    int ModelIndex() const override { return Model; }
};

/// A clock that counts: every reading returns the next value after Time. Setting Time
/// before a run makes its reseeds, and so its random values, repeatable.
namespace ScriptedClock {
inline std::uint32_t Time = 0;
inline std::uint32_t Read() { return Time += 7919; }

/// Makes Reseed read the scripted clock for the lifetime of the guard.
struct TUse {
    explicit TUse(std::uint32_t start = 0)
    {
        Time = start;
        RandomSource::SetClock(&Read);
    }
    ~TUse() { RandomSource::SetClock(nullptr); }
    TUse(const TUse&) = delete;
    TUse& operator=(const TUse&) = delete;
};
} // namespace ScriptedClock

/// The window's handlers over either version of the effect.
template <typename Fire> struct TDriver {
    Fire& F;
    bool BallsOn { false };
    bool ClearPending { false };

    static TDrawingSurface& SurfaceOf(TTestFire& f) { return f.Surface; }
    static TDrawingSurface& SurfaceOf(TLiteralFire& f) { return f.Surface; }

    void Create()
    {
        F.InitSimulation();
        BallsOn = true;
        ClearPending = true;
    }
    void Tick()
    {
        if (ClearPending) {
            SurfaceOf(F).FillBlack();
            ClearPending = false;
        }
        F.DiffuseAndDraw();
        if (BallsOn)
            for (int i = 1; i <= BallCount; ++i)
                F.MoveBall(i);
    }
    void Repaint(const TPixelRect& part)
    {
        SurfaceOf(F).SetClipRect(part);
        SurfaceOf(F).FillBlack();
        F.DiffuseAndDraw();
        SurfaceOf(F).ResetClip();
    }
    void SetBalls(bool on)
    {
        BallsOn = on;
        if (on)
            F.LaunchBalls();
    }
};
