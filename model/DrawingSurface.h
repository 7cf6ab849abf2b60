#pragma once

#include "HeatField.h"

#include <array>
#include <cstdint>

/// A rectangle of pixels, right and bottom exclusive.
struct TPixelRect {
    int Left { 0 };
    int Top { 0 };
    int Right { 0 };
    int Bottom { 0 };

    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
    bool operator==(const TPixelRect&) const = default;
};

/// The 520 x 520 canvas the fire is drawn on. Pixels are kept as 0xFFRRGGBB words, the
/// layout a display image takes without conversion; colour words are translated as they
/// are set. Every operation honours the clip rectangle, which is the whole canvas except
/// while a part of it is being repainted.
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
        if (Clip.Contains(x, y))
            Pixels[y * Width + x] = ToDisplay(c);
    }

    /// Sets the brush to black and draws a rectangle over the clip rectangle with the
    /// black pen: every pixel of the clip rectangle turns black.
    void FillBlack();

    /// Restricts drawing to r (cut to the canvas); `ResetClip` makes it the whole canvas again.
    void SetClipRect(const TPixelRect& r);
    void ResetClip() { Clip = Whole; }
    const TPixelRect& ClipRect() const { return Clip; }

    std::uint32_t Pixel(int x, int y) const { return Pixels[y * Width + x]; }

    /// Row-major pixels, Width words per row, for presenting the canvas.
    const std::uint32_t* Bits() const { return Pixels.data(); }
    std::uint32_t* Bits() { return Pixels.data(); }

private:
    std::array<std::uint32_t, Width * Height> Pixels;
    TPixelRect Clip { Whole };
};
