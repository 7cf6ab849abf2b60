// SPDX-License-Identifier: MIT
#pragma once

#include "CanvasMemory.h"

#include <cstdint>
#include <memory>
#include <span>

struct xcb_connection_t;

// Puts of a picture into an X window on the caller's connection: through MIT-SHM from memory
// the server shares, or plain where it cannot; at a whole scale above 1, RENDER widens each
// pixel into a square of device pixels on the server.

/// A picture that the X server is to read from a memory file: 32-bit 0xRRGGBB pixels, row by
/// row with no gap, the first one `Offset` bytes into the file.
struct TSharedPicture {
    int Descriptor { -1 };
    std::uint32_t Offset { 0 };
    int Width { 0 };
    int Height { 0 };
};

/// Whether X window `window` takes the canvas's pixels as they are: 32 bits a pixel, red,
/// green and blue in the low three bytes from the top, least significant byte first. Sets
/// `depth` to the window's depth.
bool TakesCanvasPixels(xcb_connection_t* connection, std::uint32_t window, std::uint8_t& depth);

class TXPuts {
public:
    /// Puts through MIT-SHM into X window `window`, reading `picture` and showing each of its
    /// pixels as `scale` x `scale` device pixels; null unless the server is on this machine's
    /// Unix socket and offers MIT-SHM 1.2 (memory passed as a file), the window takes the
    /// canvas's pixels as they are, the server accepts the memory, and, at a scale above 1,
    /// the server offers RENDER 0.6 (transformed pictures). `fallback` says, in the log, what
    /// the caller does instead. `connection` must stay open while the puts live.
    static std::unique_ptr<TXPuts> Shared(xcb_connection_t* connection, std::uint32_t window,
        const TSharedPicture& picture, const char* fallback, int scale = 1);
    /// Plain puts into X window `window` of depth `depth`, which takes the canvas's pixels as
    /// they are (TakesCanvasPixels).
    static std::unique_ptr<TXPuts> Plain(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth);
    ~TXPuts();
    TXPuts(const TXPuts&) = delete;
    TXPuts& operator=(const TXPuts&) = delete;

    /// Whether the puts read the shared picture (rather than carry their pixels).
    bool IsShared() const { return Segment != 0; }
    /// Device pixels per picture pixel, across and down.
    int Scale() const { return Factor; }
    /// Puts a part of the shared picture into the window with the picture's origin at device
    /// pixel (left, top).
    void Put(const TPixelRect& part, int left, int top);
    /// How many rows of `width` pixels one plain put carries at the most.
    int RowsPerPut(int width) const;
    /// A plain put of `width` x `height` pixels, row by row with no gap, at (left, top) in
    /// the window; `height` at most RowsPerPut(width).
    void PutRows(const std::uint32_t* pixels, int width, int height, int left, int top);
    /// Fills the parts of the window that `parts` names black (empty ones are passed over).
    void FillBlack(std::span<const TPixelRect> parts);
    /// Sends the puts so far to the X server; behind shared puts, a request whose reply says
    /// that the server has read them.
    void Finish();
    /// Waits until the X server has read every shared put sent so far (normally long done), so
    /// that the picture may be drawn on again without the screen showing half of it.
    void WaitUntilRead();

private:
    TXPuts() = default;
    /// The graphics context: black foreground, no exposure events.
    bool MakeContext(bool checked, const char* fallback);
    /// Makes the picture's pixmap on the server (the picture's own memory where the server
    /// shares pixmaps, else a copy) and the pictures that scale it up `scale` times.
    bool ScaleUp(int scale, const char* fallback);
    /// An MIT-SHM put of a part of the picture into `drawable` with that part at (x, y).
    void PutShared(std::uint32_t drawable, const TPixelRect& part, int x, int y);

    xcb_connection_t* Connection { nullptr };
    int PictureWidth { 0 };
    int PictureHeight { 0 };
    std::uint32_t Target { 0 };
    std::uint32_t Context { 0 }; // the graphics context, made once
    std::uint32_t Segment { 0 };
    std::uint32_t Offset { 0 }; // of the picture's first pixel in the segment
    std::uint8_t Depth { 0 };
    unsigned int ReadCheck { 0 }; // the sequence number of the request whose reply is awaited
    bool ReadPending { false };
    // Above scale 1: the picture's pixmap on the server (its own memory, or a copy that each
    // put updates), a RENDER picture of it that the server reads scaled up, and one of the
    // window.
    int Factor { 1 };
    std::uint32_t Copy { 0 };
    bool CopyShared { false };
    std::uint32_t CopyPicture { 0 };
    std::uint32_t WindowPicture { 0 };
};
