// SPDX-License-Identifier: MIT
#pragma once

// Drives the model and the literal version the way the main window does, from a scripted
// clock, so that whole runs can be replayed and compared.

#include "DrawingSurface.h"
#include "FireModel.h"
#include "LiteralFire.h"
#include "Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

/// The model with a plain canvas and a settable selection, standing in for the window.
class TTestFire final : public TFireModel {
public:
    TDrawingSurface Surface;
    int Model { MultiPhaseShift };
    /// Whether every pass first checks the model's carried rows against the field (see
    /// DiffuseAndDraw). Benchmarks and long runs turn it off: it scans the whole field.
    bool VerifyHotRows { true };

    TDrawingSurface& DrawingSurface() override { return Surface; }
    int ModelIndex() const override { return Model; }

    /// The model's pass, after checking that no hot cell lies outside the rows the model
    /// carries as possibly hot and, while the model takes the field to lie within
    /// 0..MaxHeat, that it does; the program aborts if not. The pass skips whatever the
    /// carried rows leave out, so a stamp, a pass or a start state that misses a row would
    /// otherwise go unseen wherever the skipped cells happen to match.
    void DiffuseAndDraw()
    {
        if (VerifyHotRows)
            CheckHotRows();
        TFireModel::DiffuseAndDraw();
    }
    /// The model's tick, after the same check, since its pass is the model's own.
    void RunTick(bool& clearPending, bool ballsOn)
    {
        if (VerifyHotRows)
            CheckHotRows();
        TFireModel::RunTick(clearPending, ballsOn);
    }
    /// The model's repaint, after the same check.
    void RunRepaint()
    {
        if (VerifyHotRows)
            CheckHotRows();
        TFireModel::RunRepaint();
    }

private:
    void CheckHotRows() const
    {
        for (int x = 0; x <= PassLast; ++x)
            for (int y = PassFirstRow; y <= PassLast; ++y) {
                const TRowRange& rows = CarriedRows(x);
                const bool carried
                    = y >= rows.Top && y <= rows.Bottom && (rows.Chunks >> (y / TRowRange::ChunkRows) & 1);
                if (Heat[x][y] > 3 && !carried) {
                    std::fprintf(stderr, "Heat[%d][%d] = %d is hot outside the carried rows %d..%d\n", x, y, Heat[x][y],
                        rows.Top, rows.Bottom);
                    std::abort();
                }
            }
        if (HeatTakenInRange())
            for (int x = FieldMin; x <= FieldMax; ++x)
                for (int y = FieldMin; y <= FieldMax; ++y)
                    if (!InHeatRange(Heat[x][y])) {
                        std::fprintf(stderr, "Heat[%d][%d] = %d is outside 0..%d, which the pass takes it to be in\n",
                            x, y, Heat[x][y], MaxHeat);
                        std::abort();
                    }
    }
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

/// The window's handlers over either version of the effect. A tick or a repaint of the
/// model is the model's own RunTick or RunRepaint; the literal version's are their steps
/// written out, so that comparing the two checks the model's tick and repaint as well as
/// its pass.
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
        if constexpr (std::is_base_of_v<TFireModel, Fire>) {
            F.RunTick(ClearPending, BallsOn);
        } else {
            if (ClearPending) {
                SurfaceOf(F).FillBlack();
                ClearPending = false;
            }
            F.DiffuseAndDraw();
            if (BallsOn)
                for (int i = 1; i <= BallCount; ++i)
                    F.MoveBall(i);
        }
    }
    void Repaint(const TPixelRect& part)
    {
        SurfaceOf(F).SetClipRect(part);
        if constexpr (std::is_base_of_v<TFireModel, Fire>) {
            F.RunRepaint();
        } else {
            SurfaceOf(F).FillBlack();
            F.DiffuseAndDraw();
        }
        SurfaceOf(F).ResetClip();
    }
    void SetBalls(bool on)
    {
        BallsOn = on;
        if (on)
            F.LaunchBalls();
    }
};

/// What is wrong with one fire's state, or "" when nothing is: every heat value of the
/// whole field (margin included) lies in 0..139, every ball's rings stay inside the field,
/// every angle is finite, and every pixel is the colour of a table entry 0..139 as shown.
template <typename Fire> std::string InvariantBreach(const Fire& fire, const TDrawingSurface& surface)
{
    for (int x = FieldMin; x <= FieldMax; ++x)
        for (int y = FieldMin; y <= FieldMax; ++y)
            if (fire.Heat[x][y] < 0 || fire.Heat[x][y] > 139)
                return "heat " + std::to_string(fire.Heat[x][y]) + " at " + std::to_string(x) + "," + std::to_string(y);

    // Rings reach 8 cells around a centre; the field's margin is 5 cells, and the launch
    // row 6 keeps rings at or below row -2.
    for (int i = 1; i <= BallCount; ++i) {
        const TBall& b = fire.Balls[i];
        if (b.X - 8 < FieldMin || b.X + 8 > FieldMax || b.Y - 8 < FieldMin || b.Y + 8 > FieldMax)
            return "ball " + std::to_string(i) + " centred at " + std::to_string(b.X) + "," + std::to_string(b.Y)
                + " stamps outside the field";
        if (!std::isfinite(b.Angle) || !std::isfinite(b.AngleStep))
            return "ball " + std::to_string(i) + " has a non-finite angle";
    }

    // The colours of entries 0..139 as the canvas shows them, built from the plain rules
    // rather than from the fire's own table.
    static const std::vector<std::uint32_t> shown = [] {
        TLiteralFire reference;
        reference.BuildPalette();
        std::vector<std::uint32_t> words;
        for (int v = 0; v <= 139; ++v)
            words.push_back(TDrawingSurface::ToDisplay(reference.Palette[v]));
        std::sort(words.begin(), words.end());
        return words;
    }();
    const std::uint32_t* pixels = surface.Bits();
    std::uint32_t last = TDrawingSurface::Black;
    for (int i = 0; i < TDrawingSurface::Width * TDrawingSurface::Height; ++i)
        if (pixels[i] != last) {
            if (!std::binary_search(shown.begin(), shown.end(), pixels[i]))
                return "pixel " + std::to_string(i % TDrawingSurface::Width) + ","
                    + std::to_string(i / TDrawingSurface::Width) + " has colour " + std::to_string(pixels[i])
                    + ", which no table entry 0..139 shows";
            last = pixels[i];
        }
    return "";
}

/// The first pixel that differs from `before` but lies outside the damage the canvas
/// recorded, or "" when the damage covers every change. Takes the damage, so the next
/// call sees only what was drawn after this one.
inline std::string UndamagedChange(const std::vector<std::uint32_t>& before, TDrawingSurface& surface)
{
    const TDamage damage = surface.TakeDamage();
    for (int y = 0; y < TDrawingSurface::Height; ++y)
        for (int x = 0; x < TDrawingSurface::Width; ++x) {
            const TDamage::TRows& rows = damage.Rows[x / TDamage::StripeWidth];
            if (surface.Pixel(x, y) != before[y * TDrawingSurface::Width + x] && (y < rows.Top || y >= rows.Bottom))
                return "pixel " + std::to_string(x) + "," + std::to_string(y)
                    + " changed outside the damage the canvas recorded";
        }
    return "";
}

/// The model and the literal version, driven in lockstep by the same handlers.
struct TPair {
    std::unique_ptr<TTestFire> Fast = std::make_unique<TTestFire>();
    std::unique_ptr<TLiteralFire> Slow = std::make_unique<TLiteralFire>();
    TDriver<TTestFire> FastDriver { *Fast };
    TDriver<TLiteralFire> SlowDriver { *Slow };
    std::uint32_t Time { 77 };

    void SetModel(int model) { Fast->Model = Slow->Model = model; }

    /// Applies one handler to both sides. Both see the same clock readings, so they draw
    /// the same random values; the clock then moves on by a fixed step.
    template <typename F> void Both(F&& apply)
    {
        BothAt(Time, apply);
        Time += 1000003;
    }

    /// Applies one handler to both sides with the clock starting at `time`.
    template <typename F> void BothAt(std::uint32_t time, F&& apply)
    {
        ScriptedClock::Time = time;
        apply(FastDriver);
        ScriptedClock::Time = time;
        apply(SlowDriver);
    }

    /// The first difference between the two sides, or "" when their palettes, fields,
    /// balls, flags and canvases are identical.
    std::string Difference() const
    {
        if (!(Fast->Palette == Slow->Palette))
            return "palettes differ";
        if (!(Fast->Heat == Slow->Heat))
            for (int x = FieldMin; x <= FieldMax; ++x)
                for (int y = FieldMin; y <= FieldMax; ++y)
                    if (Fast->Heat[x][y] != Slow->Heat[x][y])
                        return "heat at " + std::to_string(x) + "," + std::to_string(y) + " is "
                            + std::to_string(Fast->Heat[x][y]) + ", literal " + std::to_string(Slow->Heat[x][y]);
        for (int i = 1; i <= BallCount; ++i)
            if (!(Fast->Balls[i] == Slow->Balls[i]))
                return "ball " + std::to_string(i) + " differs";
        if (FastDriver.BallsOn != SlowDriver.BallsOn || FastDriver.ClearPending != SlowDriver.ClearPending)
            return "flags differ";
        const std::uint32_t* fast = Fast->Surface.Bits();
        const std::uint32_t* slow = Slow->Surface.Bits();
        const auto [at, _] = std::mismatch(fast, fast + TDrawingSurface::Width * TDrawingSurface::Height, slow);
        if (const auto i = at - fast; i < TDrawingSurface::Width * TDrawingSurface::Height)
            return "pixel " + std::to_string(i % TDrawingSurface::Width) + ","
                + std::to_string(i / TDrawingSurface::Width) + " differs";
        return "";
    }
};
