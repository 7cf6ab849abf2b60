// SPDX-License-Identifier: MIT
#pragma once

#include "CanvasMemory.h"
#include "DrawingSurface.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QWindow;

// The ways the canvas gets to the screen, one TPresenter each, and the chooser that picks one
// per window, surface and scale factor.

/// The widget that the presenters show the canvas in: where it lies on its window, and Qt's own
/// way of showing a part of it.
class TPresentedBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    /// Has Qt paint `part` of the box (in logical pixels; none if empty) to show what was drawn
    /// on the canvas, which runs no paint handler.
    virtual void ShowThroughQt(const QRect& part) = 0;
};

class TPresenter {
public:
    virtual ~TPresenter() = default;

    /// Waits until the screen has read what was last presented from the canvas, so that it
    /// may be drawn on again.
    virtual void GetReady() { }
    /// Shows the parts of `canvas` that `damage` names.
    virtual void Present(TDrawingSurface& canvas, const TDamage& damage) = 0;
    /// Qt is painting the box from the canvas, after a repaint of `repainted` (canvas pixels;
    /// empty when the paint only shows drawing).
    virtual void QtPaints(TDrawingSurface& canvas, const TPixelRect& repainted)
    {
        (void)canvas;
        (void)repainted;
    }
    /// Whether it can show no more: what it presented last may be missing.
    virtual bool Failed() const { return false; }
};

/// The presenter that has Qt paint the parts drawn on, which works everywhere
/// (QtPaintPresenter.cpp).
std::unique_ptr<TPresenter> MakeQtPaintPresenter(TPresentedBox& box);
/// The presenter that puts the canvas straight into the box's X window, at whole scale factor
/// `scale`; null where that cannot be done (x11/XWindowPresenter.cpp).
std::unique_ptr<TPresenter> MakeXPresenter(TPresentedBox& box, const TCanvasMemory& memory, int scale);
/// The presenter that shows the canvas on a Wayland subsurface over the box; null where that
/// cannot be done (wayland/WaylandPresenter.cpp).
std::unique_ptr<TPresenter> MakeWaylandPresenter(TPresentedBox& box);
/// The surface that a Wayland presenter would lie on, for telling surfaces apart; null off
/// Wayland (WaylandPresenter.cpp).
const void* PresentSurfaceOf(QWindow* window);

/// How a chooser makes presenters on the platform the program runs on: the functions above,
/// which tests replace.
struct TPresenterMakers {
    bool OnWayland { false };
    std::function<std::unique_ptr<TPresenter>(TPresentedBox&, const TCanvasMemory&, int)> X;
    std::function<std::unique_ptr<TPresenter>(TPresentedBox&)> Wayland;
    std::function<const void*(QWindow*)> SurfaceOf;

    /// MakeXPresenter, MakeWaylandPresenter and PresentSurfaceOf, on the platform Qt runs on.
    static TPresenterMakers ForPlatform();
};

/// Picks the presenter for the box as it is shown now: straight into the X window at a whole
/// scale factor, on a Wayland subsurface at scale 1, and Qt's own paint elsewhere or where
/// the others cannot be made or have failed. It remembers each window, surface and scale
/// factor for which none could be made or one failed, and tries no presenter there again.
class TPresenterChooser {
public:
    TPresenterChooser(
        TPresentedBox& box, const TCanvasMemory& memory, TPresenterMakers makers = TPresenterMakers::ForPlatform());
    ~TPresenterChooser();
    TPresenterChooser(const TPresenterChooser&) = delete;
    TPresenterChooser& operator=(const TPresenterChooser&) = delete;

    /// The presenter for the box as it is shown now, made if it must be.
    TPresenter& Choose();
    /// The presenter last chosen, if it is not Qt's paint.
    TPresenter* Current() const { return Made.get(); }
    /// Follows an event of the box's window: on Wayland, Qt makes the window a new surface
    /// each time it is shown, and a subsurface made before Qt commits the exposed window
    /// shows at once.
    void WindowEvent(QWindow* window, QEvent* event);

private:
    struct TKey {
        std::uintptr_t Target { 0 }; // the X window, or the Wayland surface
        double Scale { 0 };
        bool operator==(const TKey&) const = default;
    };
    TKey KeyNow() const;
    bool HasFailed(const TKey& key) const;
    /// Makes the presenter for `key` unless it failed there before; whether one exists now.
    bool MakeFor(const TKey& key);

    TPresentedBox& Box;
    const TCanvasMemory& Memory;
    TPresenterMakers Makers;
    std::unique_ptr<TPresenter> Made;
    TKey MadeFor {};
    const void* MadeOnSurface { nullptr }; // on Wayland, the surface it was made for
    std::vector<TKey> Failures;
    std::unique_ptr<TPresenter> QtPaint;
};
