// SPDX-License-Identifier: MIT
#include "PaintBox.h"

#include "Presenter.h"
#include "StartGuard.h"

#include <QExposeEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Canvas pixels are the box's logical pixels, so a part of one is the same part of the other.
TPixelRect ToCanvas(const QRect& logical)
{
    return { logical.left(), logical.top(), logical.right() + 1, logical.bottom() + 1 };
}
} // namespace

TPaintBox::TPaintBox(QWidget* parent)
    : TPresentedBox(parent)
    , Picture(reinterpret_cast<const uchar*>(std::as_const(Surface).Bits()), TDrawingSurface::Width,
          TDrawingSurface::Height, TDrawingSurface::Width * 4, QImage::Format_RGB32)
    , Presenters(std::make_unique<TPresenterChooser>(*this, Memory))
{
    // Every paint covers the whole box with the canvas, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::GetCanvasReady()
{
    if (TPresenter* presenter = Presenters->Current())
        presenter->GetReady();
}

bool TPaintBox::Shown() const
{
    const QWindow* handle = window()->windowHandle();
    return isVisible() && !window()->isMinimized() && handle && handle->isExposed();
}

void TPaintBox::Present()
{
    if (Shown())
        Presenters->Choose().Present(Surface, Surface.TakeDamage());
}

void TPaintBox::ShowThroughQt(const QRect& part)
{
    PresentPending = true;
    if (!part.isEmpty())
        update(part);
}

void TPaintBox::AddRepaint(const TPixelRect& part)
{
    const TPixelRect cut = part.Intersected(TDrawingSurface::Whole);
    if (!cut.IsEmpty())
        PendingRepaint = PendingRepaint.United(cut);
}

void TPaintBox::showEvent(QShowEvent* event)
{
    // Qt answers the platform's expose requests from its copy of the window; the window's own
    // expose events are where we learn that the platform wants a part shown afresh.
    QWindow* handle = window()->windowHandle();
    if (handle != WatchedWindow) {
        if (WatchedWindow)
            WatchedWindow->removeEventFilter(this);
        WatchedWindow = handle;
        if (handle)
            handle->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

bool TPaintBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == WatchedWindow)
        Presenters->WindowEvent(WatchedWindow, event);
    if (watched == WatchedWindow && event->type() == QEvent::Expose && isVisible()) {
        // The filter sees the expose before the window handles it, so the paint that the expose
        // brings about (on first display) already runs the paint handler, and runs it once.
        QRect exposed;
        QT_IGNORE_DEPRECATIONS(exposed = static_cast<QExposeEvent*>(event)->region().boundingRect();)
        const QRect part = exposed.translated(-mapTo(window(), QPoint(0, 0))).intersected(rect());
        if (!part.isEmpty()) {
            AddRepaint(ToCanvas(part));
            update(part);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPaintBox::paintEvent(QPaintEvent* event)
{
    TPixelRect repaint = PendingRepaint;
    // A paint that neither a tick nor a repaint request asked for means that Qt has lost the
    // picture for reasons of its own (a new screen, a new style): treat it as a repaint.
    if (repaint.IsEmpty() && !PresentPending)
        repaint = ToCanvas(event->rect());
    PendingRepaint = {};
    PresentPending = false;
    if (!repaint.IsEmpty()) {
        GetCanvasReady();
        Surface.SetClipRect(repaint);
        emit Paint();
        Surface.ResetClip();
    }
    if (TPresenter* presenter = Presenters->Current())
        presenter->QtPaints(Surface, repaint);
    QPainter painter(this);
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() <= QTransform::TxTranslate && toDevice.dx() == std::floor(toDevice.dx())
        && toDevice.dy() == std::floor(toDevice.dy())) {
        for (const QRect& part : event->region())
            painter.drawImage(part, Picture, part);
        return;
    }
    if (toDevice != ScaledFor)
        FitScaling(toDevice);
    // Widgets paint into the window's backing store, an image in device pixels; the box
    // writes its scaled pixels there itself, which saves copying them once more.
    QPaintDevice* device = painter.paintEngine()->paintDevice();
    QImage* store = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    if (store && (store->format() == QImage::Format_RGB32 || store->format() == QImage::Format_ARGB32_Premultiplied)
        && store->rect().contains(DeviceBox)) {
        for (const QRect& part : event->region())
            ScaleInto(DevicePart(part), store->bits(), store->bytesPerLine(), QPoint(0, 0));
        return;
    }
    // Elsewhere through an image of the box's own, copied one to one in device pixels.
    if (Scaled.size() != DeviceBox.size()) {
        Scaled = QImage(DeviceBox.size(), QImage::Format_RGB32);
        // Its size follows the scale factor; Qt gives a null image where memory runs out.
        if (Scaled.isNull())
            ExitOutOfMemory("the drawing area's picture at this scale factor");
    }
    painter.setWorldTransform(toDevice.inverted());
    for (const QRect& region : event->region()) {
        const QRect part = DevicePart(region);
        ScaleInto(part, Scaled.bits(), Scaled.bytesPerLine(), DeviceBox.topLeft());
        painter.drawImage(part.topLeft(), Scaled, part.translated(-DeviceBox.topLeft()));
    }
}

QRect TPaintBox::DevicePart(const QRect& logical) const
{
    const TPixelRect part = Cells.PixelsOf(ToCanvas(logical));
    return QRect(part.Left, part.Top, part.Right - part.Left, part.Bottom - part.Top);
}

void TPaintBox::ScaleInto(const QRect& part, uchar* bits, qsizetype stride, QPoint origin) const
{
    if (part.isEmpty())
        return;
    auto* out = reinterpret_cast<std::uint32_t*>(bits + (part.top() - origin.y()) * stride) + part.left() - origin.x();
    const TPixelRect device { part.left(), part.top(), part.right() + 1, part.bottom() + 1 };
    Cells.Scale(std::as_const(Surface).Bits(), device, out, stride / qsizetype { sizeof(std::uint32_t) });
}

void TPaintBox::FitScaling(const QTransform& toDevice)
{
    ScaledFor = toDevice;
    Cells.Fit(toDevice.dx(), toDevice.dy(), { toDevice.m11() }, { toDevice.m22() });
    const TPixelRect box = Cells.DeviceBox();
    DeviceBox = QRect(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
}
