// SPDX-License-Identifier: MIT
#pragma once

#include "CanvasMemory.h"
#include "DrawingSurface.h"

#include <QPoint>

#include <memory>

class QWindow;
struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_shm_pool;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;

// Ticks on a subsurface over the paint box, from two shared-memory buffers of its own that it
// writes only once the compositor has released them, on an event queue that no Qt thread reads.
class TWaylandPresenter {
public:
    /// A presenter over Qt window `window`, whose surface's pixel `place` is the canvas's
    /// first; null unless Qt runs on Wayland, the window has a surface, the compositor offers
    /// wl_compositor, wl_subcompositor and wl_shm, and the buffers' memory is a memory file.
    static std::unique_ptr<TWaylandPresenter> Create(QWindow* window, QPoint place);
    ~TWaylandPresenter();
    TWaylandPresenter(const TWaylandPresenter&) = delete;
    TWaylandPresenter& operator=(const TWaylandPresenter&) = delete;

    /// The window's surface the presenter lies on; Qt makes a new one when the window is shown again.
    wl_surface* Parent() const { return ParentSurface; }
    /// The surface pixel of the window under the canvas's first pixel.
    QPoint Place() const { return Placed; }
    /// Moves the canvas to another place on the window's surface, which takes effect at that
    /// surface's next commit: Qt's, or on wlroots' compositors the next present's.
    void MoveTo(QPoint place);
    /// Whether the connection to the compositor failed: what was presented may not show.
    bool Failed() const { return HasFailed; }
    /// Shows the parts of `canvas` that `drawn` names, with anything not yet shown; where the
    /// compositor still holds both buffers, they wait for the next call.
    void Present(const TDrawingSurface& canvas, const TDamage& drawn);
    /// The surface of `window` in Qt's Wayland client, or null.
    static wl_surface* SurfaceOf(QWindow* window);

private:
    TWaylandPresenter() = default;
    /// Dispatches the compositor's events for this presenter that have arrived, without waiting.
    void ReadEvents();

    static constexpr int BufferCount = 2;
    static constexpr int Stride = TDrawingSurface::Width * 4;
    static constexpr std::size_t BufferBytes = static_cast<std::size_t>(Stride) * TDrawingSurface::Height;

    wl_display* Display { nullptr };
    wl_event_queue* Queue { nullptr };
    wl_display* DisplayOnQueue { nullptr }; // a wrapper of Display whose new objects go to Queue
    wl_registry* Registry { nullptr };
    wl_compositor* Compositor { nullptr };
    unsigned CompositorVersion { 0 };
    wl_subcompositor* Subcompositor { nullptr };
    wl_shm* Shm { nullptr };
    wl_surface* ParentSurface { nullptr };
    wl_surface* Surface { nullptr };
    wl_subsurface* Subsurface { nullptr };
    wl_shm_pool* Pool { nullptr };
    TMemoryFile Memory { BufferBytes * BufferCount };
    struct TBuffer {
        wl_buffer* Buffer { nullptr };
        bool Held { false }; // by the compositor, until it releases it
        TDamage Stale {}; // what was drawn on the canvas since this buffer was last brought up to date
    };
    TBuffer Buffers[BufferCount];
    TDamage Unshown {}; // drawn, and not yet committed to the compositor
    QPoint Placed;
    bool CommitsParent { false }; // after each present: see Present()
    bool HasFailed { false };
};
