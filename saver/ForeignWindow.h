// SPDX-License-Identifier: MIT
#pragma once

#include "CanvasMemory.h"
#include "CellMap.h"
#include "DrawingSurface.h"
#include "Placement.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;
class TXPuts;

// The canvas, scaled, in an X window that another program made, on a connection of its own:
// it watches the window's size, end and exposures, and never changes the window or takes input.
class TForeignWindow {
public:
    /// The largest side of a scaled picture held whole in shared memory.
    static constexpr int LargestSharedSide = 4320;

    /// How things stand with the window.
    enum class TState { Showing, Destroyed, ConnectionLost };

    /// Connects to `display` (null: $DISPLAY) and watches X window `window`, or the default
    /// screen's root window when `window` is 0. Null with a one-line reason in `error`, and
    /// `noSuchWindow` set when the display is fine but has no such window.
    static std::unique_ptr<TForeignWindow> Open(
        const char* display, std::uint32_t window, std::string& error, bool& noSuchWindow);
    ~TForeignWindow();
    TForeignWindow(const TForeignWindow&) = delete;
    TForeignWindow& operator=(const TForeignWindow&) = delete;

    std::uint32_t Window() const { return Target; }
    /// The connection's socket, readable when the X server has sent something.
    int Descriptor() const;
    /// Whether the pictures go through MIT-SHM (rather than plain puts).
    bool Shared() const;
    /// Where the picture lies in the window now.
    const TPlacement& Placement() const { return Place; }

    /// Handles every event that has come: size changes and exposures redraw the window from
    /// `canvas`. Returns how things stand.
    TState HandleEvents(const TDrawingSurface& canvas);
    /// Waits, if the X server is still reading the last picture, until it is done.
    void WaitUntilRead();
    /// Shows the parts of the canvas that `damage` names.
    void Show(const TDrawingSurface& canvas, const TDamage& damage);

private:
    TForeignWindow() = default;

    /// Follows a new size of the window: places the picture, makes its memory, draws it all.
    void Resize(int width, int height, const TDrawingSurface& canvas);
    /// Draws the part of the window within `area` (window pixels): black outside the
    /// picture, the picture inside.
    void Redraw(const TPixelRect& area, const TDrawingSurface& canvas);
    /// Makes the memory for a scaled picture of `side` x `side` pixels.
    void MakePicture(std::size_t side);
    /// Scales and puts the part of the scaled picture within `part` (picture pixels).
    void Put(const TPixelRect& part, const TDrawingSurface& canvas);

    xcb_connection_t* Connection { nullptr };
    std::uint32_t Target { 0 };
    std::uint8_t Depth { 0 };
    int Width { 0 }; // the size the picture was placed for
    int Height { 0 };
    int NewWidth { 0 }; // the size the window has now
    int NewHeight { 0 };
    TPlacement Place {};
    TCellMap Cells; // which cell each pixel of the square shows
    // The scaled picture, which the X server reads through MIT-SHM; without it, a band of
    // scaled rows for one plain put at a time. The puts are made for the picture's side.
    std::unique_ptr<TMemoryFile> Picture;
    std::unique_ptr<TXPuts> Puts;
    std::vector<std::uint32_t> Band;
    int BandRows { 0 };
    bool ShmUsable { true };
    TPixelRect Exposed {}; // bounding box of the exposures not yet redrawn
    TState State { TState::Showing };
};
