// SPDX-License-Identifier: MIT
#pragma once

#include "CanvasMemory.h"
#include "CellMap.h"
#include "DrawingSurface.h"
#include "Presenter.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QTransform>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class TPresenterChooser;

// The box that owns the canvas: it shows each tick through a presenter, without the paint
// handler, and runs the handler, with the canvas clipped, only for repaints. Canvas pixel
// (x, y) is the box's logical pixel (x, y) at every scale.
class TPaintBox : public TPresentedBox {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);
    ~TPaintBox() override;

    /// The canvas: what is drawn on it is what the box shows. Draw on it only after
    /// GetCanvasReady.
    TDrawingSurface& Canvas() { return Surface; }
    /// Waits, if the X server is still reading the last picture shown from the canvas, until
    /// it is done, so that drawing on it cannot show half of a tick. The box does this itself
    /// before its repaints; the owner does it before each tick.
    void GetCanvasReady();

    /// Shows what has been drawn on the canvas so far. Costs nothing while the window is
    /// hidden or minimised.
    void Present();
    /// For the presenters: has Qt paint `part` of the box (in logical pixels; none if empty)
    /// to show what was drawn, which runs no paint handler.
    void ShowThroughQt(const QRect& part) override;

signals:
    /// The box must be repainted: the handler draws on the canvas, which is clipped to the
    /// part to repaint.
    void Paint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddRepaint(const TPixelRect& part);
    /// The device pixels of the box that show a part of it, for the transform ScaledFor.
    QRect DevicePart(const QRect& logical) const;
    /// Writes the device pixels `part` of the box, scaled from the canvas, into an image of
    /// 32-bit pixels at `bits`, `stride` bytes a row, whose first pixel is device pixel `origin`.
    void ScaleInto(const QRect& part, uchar* bits, qsizetype stride, QPoint origin) const;
    /// Makes Cells and DeviceBox fit the box's device pixels under `toDevice`.
    void FitScaling(const QTransform& toDevice);
    bool Shown() const;

    TCanvasMemory Memory;
    TDrawingSurface& Surface { Memory.Surface() };
    QImage Picture; // the canvas's own pixels, wrapped without a copy
    // Where a canvas pixel is not one device pixel: the canvas cell that each device pixel of
    // the window's backing store shows, under the transform it was worked out for, the device
    // pixels of the box, and, where the backing store cannot be written to, the box's picture
    // at device size, kept up to date only where it is painted.
    TCellMap Cells;
    QTransform ScaledFor;
    QRect DeviceBox;
    QImage Scaled;
    std::unique_ptr<TPresenterChooser> Presenters;
    TPixelRect PendingRepaint {}; // bounding rectangle of the parts to repaint, in canvas pixels
    bool PresentPending { false };
    QPointer<QWindow> WatchedWindow;
};
