// SPDX-License-Identifier: MIT
#pragma once

#include "DrawingSurface.h"
#include "HeatField.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

/// One fire ball: a heat source moving along the selected model's path.
struct TBall {
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    long double Angle { 0 };
    long double AngleStep { 0 };
    std::int32_t RadiusX { 0 };
    std::int32_t RadiusY { 0 };
    std::int32_t RadiusStepX { 0 };
    std::int32_t RadiusStepY { 0 };

    bool operator==(const TBall&) const = default;
};

inline constexpr int BallCount = 16;

/// The rows of one column that may hold cells above 3: none outside Top..Bottom (both
/// inclusive; none at all when Top > Bottom), and none in a chunk of ChunkRows rows whose
/// bit in Chunks is clear (bit c stands for rows ChunkRows * c .. ChunkRows * c + 15).
struct TRowRange {
    static constexpr int ChunkRows = 16;

    int Top { PassFirstRow };
    int Bottom { PassLast };
    std::uint64_t Chunks { ChunksOf(PassFirstRow, PassLast) };

    bool IsEmpty() const { return Top > Bottom; }

    /// Narrows Top..Bottom to the first and last hot cell of column `col`: cells at 0..3 at
    /// either end cannot change in a pass.
    void Tighten(const THeatValue* col)
    {
        while (Top <= Bottom && col[Top] <= 3)
            ++Top;
        while (Top <= Bottom && col[Bottom] <= 3)
            --Bottom;
    }

    /// Calls run(top, bottom) for each stretch of the rows carried as possibly hot, top to
    /// bottom: the parts of Top..Bottom that whole runs of set chunks cover.
    template <typename TRun> void ForEachRun(TRun&& run) const
    {
        if (IsEmpty())
            return;
        std::uint64_t chunks = Chunks & ChunksOf(Top, Bottom);
        while (chunks != 0) {
            const int first = std::countr_zero(chunks);
            const int end = first + std::countr_one(chunks >> first); // the first cold chunk after it
            chunks &= ~std::uint64_t { 0 } << end;
            run(std::max(Top, first * ChunkRows), std::min(Bottom, end * ChunkRows - 1));
        }
    }

    /// The chunk bits of rows top..bottom (0 <= top <= bottom <= PassLast).
    static constexpr std::uint64_t ChunksOf(int top, int bottom)
    {
        const int first = top / ChunkRows, last = bottom / ChunkRows;
        return (~std::uint64_t { 0 } >> (63 - last)) & (~std::uint64_t { 0 } << first);
    }
    /// Rows top..bottom, every chunk of them possibly hot.
    static constexpr TRowRange Span(int top, int bottom) { return { top, bottom, ChunksOf(top, bottom) }; }
};
static_assert(PassLast / TRowRange::ChunkRows < 64, "a column's chunks fit one mask");

/// The carried rows of every column the pass processes.
using THotRows = std::array<TRowRange, PassLast + 1>;

/// The sixteen balls, indexed 1 to 16 and always handled in that order.
struct TBalls {
    std::array<TBall, BallCount> Items {};

    TBall& operator[](int i) { return Items[i - 1]; }
    const TBall& operator[](int i) const { return Items[i - 1]; }
    bool operator==(const TBalls&) const = default;
};

/// The motion models, as indices of the model selector; NoModel means nothing is selected.
inline constexpr int MultiPhaseShift = 0;
inline constexpr int Circular = 1;
inline constexpr int NoModel = -1;

/// The heat field as the fire holds it. Anyone may read it; only the fire's own operations
/// write it, and TFireModel::WriteHeat for everyone else, because the pass must know which
/// rows can be hot.
class TFireHeat {
public:
    const THeatValue* operator[](int x) const { return Field[x]; }
    operator const THeatField&() const { return Field; }
    bool operator==(const THeatField& other) const { return Field == other; }
    bool operator==(const TFireHeat&) const = default;

private:
    friend class TFireModel;
    THeatField Field {};
};

/// The fire effect: its state and every operation on it. The owner (the main window)
/// holds it by value and supplies the two things the effect needs from outside: the
/// canvas to draw on and the selected motion model, read afresh every time.
class TFireModel {
public:
    TPalette Palette {};
    TFireHeat Heat {};
    TBalls Balls {};

    TFireModel() = default;
    TFireModel(const TFireModel&) = delete;
    TFireModel& operator=(const TFireModel&) = delete;
    virtual ~TFireModel() = default;

    /// The canvas that the diffusion pass draws on, ready to be drawn on: the owner waits for
    /// whoever reads it to let go before it runs a tick or a repaint, never in here.
    virtual TDrawingSurface& DrawingSurface() = 0;
    /// The selected motion model: MultiPhaseShift, Circular or NoModel.
    virtual int ModelIndex() const = 0;

    /// Fills palette entries 1..512: black through red and yellow to white.
    void BuildPalette();

    /// One diffusion pass in place over columns 0..520 and rows 2..520: every cell above 3
    /// takes its neighbour average and is drawn in that value's colour.
    void DiffuseAndDraw();

    /// The selected model's path: x is sin(0.75 t) (Multi-Phase Shift) or cos t (Circular).
    long double PathX(long double t) const;
    /// The path's y: sin t under both models.
    long double PathY(long double t) const;

    /// Puts every ball into its launch state along the top of the field.
    void LaunchBalls();
    /// Moves ball i (1..16) one step along its path and stamps its eight rings.
    void MoveBall(int i);
    /// Writes 360 hot points (100..139) on the ring of radius r (1..8) around (cx, cy).
    void StampRing(int cx, int cy, int r);

    /// Clears the field, lays the hot band along the bottom, builds the palette and
    /// launches the balls.
    void InitSimulation();

    /// One tick of the fire: if clearPending, the canvas is filled black first and
    /// clearPending reset; then one pass; then balls 1 to 16 move if ballsOn. Every owner's
    /// timer runs this, so that the window and the screen hack tick alike.
    void RunTick(bool& clearPending, bool ballsOn);
    /// One repaint of the part of the canvas that its clip leaves open: that part is filled
    /// black, then one extra pass runs, which draws its hot cells. The owner clips the canvas
    /// to the part first and resets the clip after.
    void RunRepaint();

    /// The one way to write Heat from outside the fire's own operations (a test laying out
    /// a field, say): `write` is called with the field, and every column then counts as
    /// possibly hot again. A cell holds 0..255 (THeatValue); while any holds more than
    /// MaxHeat, the pass goes column by column, which gives the same cells and colours.
    template <typename Write> void WriteHeat(Write&& write)
    {
        write(Heat.Field);
        ResetHotRows();
    }

protected:
    /// For a check of the model's bookkeeping: the rows of column x (0..PassLast) that the
    /// next pass takes as possibly hot, and whether it takes every value to lie within
    /// 0..MaxHeat.
    const TRowRange& CarriedRows(int x) const { return HotRows[x]; }
    bool HeatTakenInRange() const { return HeatInRange; }

private:
    // For each column the pass processes, the rows that may hold cells above 3; the rule
    // they follow is told in docs/design.md, "The pass and its carried rows".
    THotRows HotRows {};
    // Whether every value of Heat is within 0..MaxHeat, which the wavefront relies on; the
    // model's own operations never leave that range.
    bool HeatInRange { true };

    void WidenHotRows(int left, int right, int top, int bottom);
    void ResetHotRows();
    void DiffuseColumn(
        int x, TRowRange& rows, TDrawingSurface& surface, const TPixelRect& clip, const std::uint32_t* shown);
};
