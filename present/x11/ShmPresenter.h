// SPDX-License-Identifier: MIT
#pragma once

#include "CanvasMemory.h"

#include <cstdint>
#include <memory>

struct xcb_connection_t;

// Qt shows a widget's picture by painting it into the window's backing store and flushing
// that to the X server, which for the fire means a paint event, a megabyte copied and a flush
// on every tick. This presenter puts the canvas straight into the top-level's X window
// instead, from memory that the X server shares with us through MIT-SHM, so that a tick costs
// one small request. It does so on a connection of its own to the same server: the reply that
// says the server has read a tick's puts arrives there, where no thread waits for it, and the
// next tick reads it, whereas on Qt's connection it would wake Qt's X reader thread every
// tick. At a whole scale factor the canvas's memory is also a pixmap on the
// server, and the X server's RENDER extension widens each cell into a square of device
// pixels as it copies from it to the window, so that the client does no more than at scale 1.
// Qt keeps painting the box for repaints, so that its backing store stays right for what it
// shows by itself.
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

class TShmPresenter {
public:
    /// A presenter into X window `window` of Qt's, on a new connection to the X display that
    /// Qt opened, reading the canvas held by `memory` and showing each canvas pixel as
    /// `scale` x `scale` device pixels; null unless Qt runs on X (xcb), the display can be
    /// reached again and holds the window, the server offers MIT-SHM 1.2 (memory passed
    /// as a file), the window takes the canvas's pixels as they are (32 bits, 0xRRGGBB, least
    /// significant byte first), the server accepts the memory, and, at a scale above 1, the
    /// server offers RENDER 0.6 (transformed pictures).
    static std::unique_ptr<TShmPresenter> Create(std::uint32_t window, const TCanvasMemory& memory, int scale = 1);
    /// The same on a connection of the caller's, which must stay open while the presenter
    /// lives, reading `picture`; `fallback` says, in the log, what the caller does instead.
    static std::unique_ptr<TShmPresenter> Create(
        xcb_connection_t* connection, std::uint32_t window, const TSharedPicture& picture, const char* fallback);
    ~TShmPresenter();
    TShmPresenter(const TShmPresenter&) = delete;
    TShmPresenter& operator=(const TShmPresenter&) = delete;

    /// The X window the presenter puts into.
    std::uint32_t Window() const { return Target; }
    /// Whether, on a connection of its own, the X server refused a put or the connection
    /// broke: the puts may not have reached the screen, and the presenter is of no more use.
    bool Failed() const { return HasFailed; }
    /// Says that Qt has drawn into the window on its own connection, so that the next put
    /// waits until the server has handled that: requests on two connections keep no order.
    void QtDrew() { QtDrawing = true; }
    /// Device pixels per picture pixel, across and down.
    int Scale() const { return Factor; }
    /// Puts a part of the picture into the window with the picture's origin at device pixel
    /// (left, top).
    void Put(const TPixelRect& part, int left, int top);
    /// Sends the puts so far to the X server, with a request behind them whose reply says
    /// that the server has read them.
    void Finish();
    /// Waits until the X server has read every put sent so far (normally long done), so that
    /// the canvas may be drawn on again without the screen showing half of a tick.
    void WaitUntilRead();

private:
    TShmPresenter() = default;
    /// Makes the picture's pixmap on the server (the picture's own memory where the server
    /// shares pixmaps, else a copy) and the pictures that scale it up `scale` times.
    bool ScaleUp(int scale, const char* fallback);

    xcb_connection_t* Connection { nullptr };
    bool OwnsConnection { false }; // and so closes it, and reads errors on it
    xcb_connection_t* QtConnection { nullptr }; // where Qt draws into the same window, if it does
    bool QtDrawing { false };
    bool HasFailed { false };
    int PictureWidth { 0 };
    int PictureHeight { 0 };
    std::uint32_t Target { 0 };
    std::uint32_t Context { 0 }; // the graphics context, made once
    std::uint32_t Segment { 0 };
    std::uint32_t Offset { 0 }; // of the canvas's first pixel in the segment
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
