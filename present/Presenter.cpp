// SPDX-License-Identifier: MIT
#include "Presenter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <utility>

TPresenterMakers TPresenterMakers::ForPlatform()
{
    return { QGuiApplication::platformName().startsWith(QLatin1String("wayland")), MakeXPresenter, MakeWaylandPresenter,
        PresentSurfaceOf };
}

TPresenterChooser::TPresenterChooser(TPresentedBox& box, const TCanvasMemory& memory, TPresenterMakers makers)
    : Box(box)
    , Memory(memory)
    , Makers(std::move(makers))
    , QtPaint(MakeQtPaintPresenter(box))
{
}

TPresenterChooser::~TPresenterChooser() = default;

TPresenterChooser::TKey TPresenterChooser::KeyNow() const
{
    // The top-level's window; the box itself has none. A new Wayland surface under the same
    // window is told by WindowEvent.
    const QWindow* handle = Box.window()->windowHandle();
    const std::uintptr_t target = Makers.OnWayland ? reinterpret_cast<std::uintptr_t>(handle) : handle->winId();
    return { target, Box.devicePixelRatioF() };
}

bool TPresenterChooser::HasFailed(const TKey& key) const
{
    return std::find(Failures.begin(), Failures.end(), key) != Failures.end();
}

bool TPresenterChooser::MakeFor(const TKey& key)
{
    if (HasFailed(key))
        return false;
    Made.reset();
    MadeFor = key;
    MadeOnSurface = nullptr;
    if (Makers.OnWayland) {
        // At other scale factors the subsurface would cover the box with canvas pixels at the
        // wrong size.
        if (key.Scale == 1) {
            Made = Makers.Wayland(Box);
            MadeOnSurface = Makers.SurfaceOf(Box.window()->windowHandle());
        }
    } else if (const int scale = static_cast<int>(key.Scale); scale >= 1 && scale == key.Scale) {
        // At fractional scales Qt's paint event does the scaling.
        Made = Makers.X(Box, Memory, scale);
    }
    if (!Made)
        Failures.push_back(key);
    return Made != nullptr;
}

TPresenter& TPresenterChooser::Choose()
{
    const TKey key = KeyNow();
    if (Made && Made->Failed()) {
        // What the last presents should have shown may be missing: Qt shows the whole canvas.
        Failures.push_back(MadeFor);
        Made.reset();
        Box.ShowThroughQt(Box.rect());
    }
    if (Made && !(MadeFor == key)) {
        Made.reset();
        // The subsurface lay over Qt's picture of the box, which must show the canvas now.
        if (Makers.OnWayland)
            Box.ShowThroughQt(Box.rect());
    }
    if (!Made && MakeFor(key) && Makers.OnWayland)
        // A new subsurface shows when Qt next commits the window's surface.
        Box.ShowThroughQt(QRect(0, 0, 1, 1));
    return Made ? *Made : *QtPaint;
}

void TPresenterChooser::WindowEvent(QWindow* window, QEvent* event)
{
    if (!Makers.OnWayland)
        return;
    // Qt makes the window a new surface each time it is shown: the subsurface lay on the old
    // one, and the new one may take a presenter where the old did not.
    if (event->type() == QEvent::Hide
        || (event->type() == QEvent::Expose && Made && MadeOnSurface != Makers.SurfaceOf(window))) {
        Made.reset();
        Failures.clear();
    }
    // Made before Qt commits the exposed window, which then shows the subsurface at once and
    // needs no second buffer for it.
    if (event->type() == QEvent::Expose && window->isExposed() && Box.isVisible() && !Made
        && Box.devicePixelRatioF() == 1)
        MakeFor(KeyNow());
}
