// SPDX-License-Identifier: MIT
#pragma once

#include "HeatField.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

/// A rectangle of pixels, right and bottom exclusive.
struct TPixelRect {
    int Left { 0 };
    int Top { 0 };
    int Right { 0 };
    int Bottom { 0 };

    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
    bool operator==(const TPixelRect&) const = default;

    /// The smallest rectangle that holds both; an empty one adds nothing.
    TPixelRect United(const TPixelRect& r) const
    {
        if (IsEmpty())
            return r;
        if (r.IsEmpty())
            return *this;
        return { std::min(Left, r.Left), std::min(Top, r.Top), std::max(Right, r.Right), std::max(Bottom, r.Bottom) };
    }
    /// The part that lies in both, empty where they do not meet.
    TPixelRect Intersected(const TPixelRect& r) const
    {
        return { std::max(Left, r.Left), std::max(Top, r.Top), std::min(Right, r.Right), std::min(Bottom, r.Bottom) };
    }
};

/// What was drawn on the canvas since it was last asked: for each stripe of StripeWidth
/// columns, the rows Top..Bottom - 1 that may have changed. Showing just those parts of
/// the canvas shows everything that changed.
struct TDamage {
    static constexpr int StripeWidth = 16;
    static constexpr int Stripes = (DrawSize + StripeWidth - 1) / StripeWidth;

    struct TRows {
        int Top { DrawSize };
        int Bottom { 0 };

        bool IsEmpty() const { return Top >= Bottom; }
    };
    std::array<TRows, Stripes> Rows {};

    /// Records that pixels within r (cut to the canvas by the caller) may have changed.
    void Add(const TPixelRect& r)
    {
        if (r.IsEmpty())
            return;
        for (int s = r.Left / StripeWidth; s <= (r.Right - 1) / StripeWidth; ++s) {
            Rows[s].Top = std::min(Rows[s].Top, r.Top);
            Rows[s].Bottom = std::max(Rows[s].Bottom, r.Bottom);
        }
    }

    /// Calls put(rect) once for each run of neighbouring stripes with damage, with the
    /// rectangle around the run, left to right. The X server and Qt's backing store copy a
    /// rectangle row by row, and a row of 16 pixels costs nearly as much as a long one, so a
    /// few wide rectangles beat many narrow ones.
    template <typename TPut> void ForEachRun(TPut&& put) const
    {
        for (int s = 0; s < Stripes;) {
            if (Rows[s].IsEmpty()) {
                ++s;
                continue;
            }
            TPixelRect part { s * StripeWidth, Rows[s].Top, 0, Rows[s].Bottom };
            for (; s < Stripes && !Rows[s].IsEmpty(); ++s) {
                part.Top = std::min(part.Top, Rows[s].Top);
                part.Bottom = std::max(part.Bottom, Rows[s].Bottom);
            }
            part.Right = std::min(s * StripeWidth, DrawSize);
            put(part);
        }
    }
};

/// The 520 x 520 canvas the fire is drawn on, in 0xFFRRGGBB words, a display image's own
/// layout (colour words are translated as they are set). Every operation honours the clip
/// rectangle, the whole canvas except while a part of it is repainted.
class TDrawingSurface {
public:
    static constexpr int Width = DrawSize;
    static constexpr int Height = DrawSize;
    static constexpr TPixelRect Whole { 0, 0, Width, Height };
    static constexpr std::uint32_t Black = 0xFF000000u;

    TDrawingSurface() { Pixels.fill(Black); }

    /// The display word for a colour word: red, green and blue from its low three bytes.
    static constexpr std::uint32_t ToDisplay(TColourWord c)
    {
        return Black | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
    }

    /// Sets pixel (x, y); points outside the canvas or the clip rectangle are dropped.
    void SetPixel(int x, int y, TColourWord c)
    {
        if (Clip.Contains(x, y)) {
            Pixels[y * Width + x] = ToDisplay(c);
            Drawn.Add({ x, y, x + 1, y + 1 });
        }
    }

    /// Sets the brush to black and draws a rectangle over the clip rectangle with the
    /// black pen: every pixel of the clip rectangle turns black.
    void FillBlack();

    /// Restricts drawing to r (cut to the canvas); `ResetClip` makes it the whole canvas again.
    void SetClipRect(const TPixelRect& r);
    void ResetClip() { Clip = Whole; }
    const TPixelRect& ClipRect() const { return Clip; }

    std::uint32_t Pixel(int x, int y) const { return Pixels[y * Width + x]; }

    /// Row-major pixels, Width words per row, for presenting the canvas. Code that writes
    /// through them records what it wrote with AddDamage.
    const std::uint32_t* Bits() const { return Pixels.data(); }
    std::uint32_t* Bits() { return Pixels.data(); }

    /// Records that the pixels within r may have changed.
    void AddDamage(const TPixelRect& r) { Drawn.Add(r); }
    /// What may have changed since the last call, which starts a new record.
    TDamage TakeDamage() { return std::exchange(Drawn, {}); }

private:
    std::array<std::uint32_t, Width * Height> Pixels;
    TPixelRect Clip { Whole };
    TDamage Drawn {};
};
