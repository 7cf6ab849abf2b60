// SPDX-License-Identifier: MIT
#include "WaylandPresenter.h"

#include "Presenter.h"
#include "PresentLog.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef ARDELUME_WAYLAND_PRESENTER
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <poll.h>
#include <wayland-client.h>

namespace {
constexpr const char* Fallback = "ticks go through Qt's backing store";

struct TGlobals {
    wl_compositor* Compositor { nullptr };
    unsigned CompositorVersion { 0 };
    wl_subcompositor* Subcompositor { nullptr };
    wl_shm* Shm { nullptr };
    bool Wlroots { false }; // wlroots' own screencopy is offered, as sway offers it
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& globals = *static_cast<TGlobals*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !globals.Compositor) {
        // Version 4 has damage in buffer pixels.
        globals.CompositorVersion = std::min(version, 4u);
        globals.Compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, globals.CompositorVersion));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && !globals.Subcompositor) {
        globals.Subcompositor
            = static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !globals.Shm) {
        globals.Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, "zwlr_screencopy_manager_v1") == 0) {
        globals.Wlroots = true;
    }
}

void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) { }

const wl_registry_listener RegistryListener { OnGlobal, OnGlobalRemoved };

void OnRelease(void* data, wl_buffer*) { *static_cast<bool*>(data) = false; }

const wl_buffer_listener BufferListener { OnRelease };

void CopyPart(const TDrawingSurface& canvas, std::uint32_t* to, const TPixelRect& part)
{
    const std::uint32_t* from = canvas.Bits();
    const std::size_t bytes = static_cast<std::size_t>(part.Right - part.Left) * sizeof(std::uint32_t);
    for (int y = part.Top; y < part.Bottom; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * TDrawingSurface::Width + part.Left;
        std::memcpy(to + at, from + at, bytes);
    }
}
} // namespace

wl_surface* TWaylandPresenter::SurfaceOf(QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!window || !native || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow(QByteArrayLiteral("surface"), window));
}

std::unique_ptr<TWaylandPresenter> TWaylandPresenter::Create(QWindow* window, QPoint place)
{
    wl_surface* parent = SurfaceOf(window);
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = parent
        ? static_cast<wl_display*>(native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")))
        : nullptr;
    if (!display) {
        qCInfo(PresentLog, "not on Wayland, or the window has no surface; %s", Fallback);
        return nullptr;
    }
    std::unique_ptr<TWaylandPresenter> p(new TWaylandPresenter);
    p->Display = display;
    p->ParentSurface = parent;
    p->Placed = place;
    if (p->Memory.Descriptor() < 0) {
        qCInfo(PresentLog, "no memory file for the Wayland buffers; %s", Fallback);
        return nullptr;
    }
    p->Queue = wl_display_create_queue(display);
    p->DisplayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!p->Queue || !p->DisplayOnQueue) {
        qCInfo(PresentLog, "no Wayland event queue; %s", Fallback);
        return nullptr;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(p->DisplayOnQueue), p->Queue);
    TGlobals globals;
    p->Registry = wl_display_get_registry(p->DisplayOnQueue);
    wl_registry_add_listener(p->Registry, &RegistryListener, &globals);
    const bool heard = wl_display_roundtrip_queue(display, p->Queue) >= 0;
    p->Compositor = globals.Compositor;
    p->CompositorVersion = globals.CompositorVersion;
    p->Subcompositor = globals.Subcompositor;
    p->Shm = globals.Shm;
    p->CommitsParent = globals.Wlroots;
    if (!heard || !p->Compositor || !p->Subcompositor || !p->Shm) {
        qCInfo(PresentLog, "the compositor lacks wl_compositor, wl_subcompositor or wl_shm; %s", Fallback);
        return nullptr;
    }

    p->Surface = wl_compositor_create_surface(p->Compositor);
    // Pointer and touch go through to the window's surface below, whose widgets handle them.
    wl_region* none = wl_compositor_create_region(p->Compositor);
    wl_surface_set_input_region(p->Surface, none);
    wl_region_destroy(none);
    // Opaque, so that the compositor need not draw what lies under it.
    wl_region* whole = wl_compositor_create_region(p->Compositor);
    wl_region_add(whole, 0, 0, TDrawingSurface::Width, TDrawingSurface::Height);
    wl_surface_set_opaque_region(p->Surface, whole);
    wl_region_destroy(whole);
    p->Subsurface = wl_subcompositor_get_subsurface(p->Subcompositor, p->Surface, parent);
    // Its commits show at once, not only when Qt next commits the window.
    wl_subsurface_set_desync(p->Subsurface);
    wl_subsurface_set_position(p->Subsurface, place.x(), place.y());
    p->Pool = wl_shm_create_pool(p->Shm, p->Memory.Descriptor(), static_cast<std::int32_t>(BufferBytes * BufferCount));
    for (int i = 0; i < BufferCount; ++i) {
        TBuffer& b = p->Buffers[i];
        b.Buffer = wl_shm_pool_create_buffer(p->Pool, static_cast<std::int32_t>(BufferBytes * i),
            TDrawingSurface::Width, TDrawingSurface::Height, Stride, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(b.Buffer, &BufferListener, &b.Held);
        // Its memory is black; the canvas may not be.
        b.Stale.Add(TDrawingSurface::Whole);
    }
    p->Unshown.Add(TDrawingSurface::Whole);
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        qCInfo(PresentLog, "the Wayland connection failed; %s", Fallback);
        return nullptr;
    }
    qCInfo(PresentLog, "on a Wayland subsurface of its own%s",
        p->CommitsParent ? ", the window's surface committed after it (wlroots)" : "");
    return p;
}

TWaylandPresenter::~TWaylandPresenter()
{
    for (TBuffer& b : Buffers)
        if (b.Buffer)
            wl_buffer_destroy(b.Buffer);
    if (Pool)
        wl_shm_pool_destroy(Pool);
    if (Subsurface)
        wl_subsurface_destroy(Subsurface);
    if (Surface)
        wl_surface_destroy(Surface);
    if (Shm)
        wl_shm_destroy(Shm);
    if (Subcompositor)
        wl_subcompositor_destroy(Subcompositor);
    if (Compositor)
        wl_compositor_destroy(Compositor);
    if (Registry)
        wl_registry_destroy(Registry);
    if (DisplayOnQueue)
        wl_proxy_wrapper_destroy(DisplayOnQueue);
    if (Display && Subsurface)
        wl_display_flush(Display);
    if (Queue)
        wl_event_queue_destroy(Queue);
}

void TWaylandPresenter::MoveTo(QPoint place)
{
    Placed = place;
    wl_subsurface_set_position(Subsurface, place.x(), place.y());
}

void TWaylandPresenter::ReadEvents()
{
    // Qt's event thread normally reads them off the socket already; where it has not, read
    // what is there without waiting.
    if (wl_display_prepare_read_queue(Display, Queue) == 0) {
        pollfd socket { wl_display_get_fd(Display), POLLIN, 0 };
        if (poll(&socket, 1, 0) > 0)
            wl_display_read_events(Display);
        else
            wl_display_cancel_read(Display);
    }
    if (wl_display_dispatch_queue_pending(Display, Queue) < 0)
        HasFailed = true;
}

void TWaylandPresenter::Present(const TDrawingSurface& canvas, const TDamage& drawn)
{
    drawn.ForEachRun([this](const TPixelRect& part) {
        Unshown.Add(part);
        for (TBuffer& b : Buffers)
            b.Stale.Add(part);
    });
    ReadEvents();
    TBuffer* free = nullptr;
    for (TBuffer& b : Buffers)
        if (!b.Held) {
            free = &b;
            break;
        }
    if (!free || HasFailed)
        return;
    bool any = false;
    Unshown.ForEachRun([&](const TPixelRect&) { any = true; });
    if (!any)
        return;
    auto* pixels = reinterpret_cast<std::uint32_t*>(
        static_cast<unsigned char*>(Memory.Data()) + BufferBytes * static_cast<std::size_t>(free - Buffers));
    free->Stale.ForEachRun([&](const TPixelRect& part) { CopyPart(canvas, pixels, part); });
    free->Stale = {};
    wl_surface_attach(Surface, free->Buffer, 0, 0);
    Unshown.ForEachRun([this](const TPixelRect& part) {
        const int width = part.Right - part.Left;
        const int height = part.Bottom - part.Top;
        if (CompositorVersion >= 4)
            wl_surface_damage_buffer(Surface, part.Left, part.Top, width, height);
        else
            wl_surface_damage(Surface, part.Left, part.Top, width, height);
    });
    Unshown = {};
    wl_surface_commit(Surface);
    // sway 1.7 places a desynchronised subsurface's own damage from the corner of the window's
    // box, not from the window, which it centres in a box larger than the window (after a
    // resize, or tiled): there the damage missed part of the canvas, which then stopped
    // changing. A commit of the window's surface, with nothing new of its own, has sway take
    // the subsurface's damage once more, where it draws the subsurface. Only on wlroots'
    // compositors, which sway is one of: elsewhere the commit would only cost a commit per tick,
    // and apply what Qt has asked of its surface (say, an acknowledged configure) before Qt's
    // own commit.
    if (CommitsParent)
        wl_surface_commit(ParentSurface);
    free->Held = true;
    if (wl_display_flush(Display) < 0 && errno != EAGAIN) {
        qCInfo(PresentLog, "the Wayland connection failed; %s", Fallback);
        HasFailed = true;
    }
}

#else // Built with ARDELUME_WAYLAND_PRESENTER off: ticks go through Qt.

wl_surface* TWaylandPresenter::SurfaceOf(QWindow*) { return nullptr; }

std::unique_ptr<TWaylandPresenter> TWaylandPresenter::Create(QWindow*, QPoint) { return nullptr; }

TWaylandPresenter::~TWaylandPresenter() = default;

void TWaylandPresenter::MoveTo(QPoint) { }

void TWaylandPresenter::Present(const TDrawingSurface&, const TDamage&) { }

#endif

namespace {
// The box's presenter on Wayland: the subsurface follows the box's place on the window's
// surface, and shows repaints too, since it covers Qt's picture of the box.
class TSubsurfacePresenter final : public TPresenter {
public:
    TSubsurfacePresenter(TPresentedBox& box, std::unique_ptr<TWaylandPresenter> subsurface)
        : Box(box)
        , Subsurface(std::move(subsurface))
    {
    }

    void Present(TDrawingSurface& canvas, const TDamage& damage) override
    {
        if (const QPoint place = PlaceOf(Box); Subsurface->Place() != place) {
            // A new place shows when Qt next commits the window's surface.
            Subsurface->MoveTo(place);
            Box.ShowThroughQt(QRect(0, 0, 1, 1));
        }
        Subsurface->Present(std::as_const(canvas), damage);
    }

    void QtPaints(TDrawingSurface& canvas, const TPixelRect& repainted) override
    {
        if (repainted.IsEmpty())
            return;
        canvas.AddDamage(repainted);
        Subsurface->Present(std::as_const(canvas), canvas.TakeDamage());
    }

    bool Failed() const override { return Subsurface->Failed(); }

    /// The pixel of the window's surface under the box's first pixel: the surface holds Qt's
    /// decorations around the widgets.
    static QPoint PlaceOf(const TPresentedBox& box)
    {
        const QMargins frame = box.window()->windowHandle()->frameMargins();
        return box.mapTo(box.window(), QPoint(0, 0)) + QPoint(frame.left(), frame.top());
    }

private:
    TPresentedBox& Box;
    std::unique_ptr<TWaylandPresenter> Subsurface;
};
} // namespace

std::unique_ptr<TPresenter> MakeWaylandPresenter(TPresentedBox& box)
{
    auto subsurface = TWaylandPresenter::Create(box.window()->windowHandle(), TSubsurfacePresenter::PlaceOf(box));
    if (!subsurface)
        return nullptr;
    return std::make_unique<TSubsurfacePresenter>(box, std::move(subsurface));
}

const void* PresentSurfaceOf(QWindow* window) { return TWaylandPresenter::SurfaceOf(window); }
