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
#include <cstring>
#include <utility>

namespace {
// Canvas pixels are the box's logical pixels, so a part of one is the same part of the other.
TPixelRect ToCanvas(const QRect& logical)
{
    return { logical.left(), logical.top(), logical.right() + 1, logical.bottom() + 1 };
}

/// The first device pixel whose centre lies beyond `edge` (in device pixels).
int FirstPixelAfter(qreal edge) { return static_cast<int>(std::floor(edge + 0.5)); }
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
    const QRectF over = ScaledFor.mapRect(QRectF(logical));
    const int left = FirstPixelAfter(over.left());
    const int top = FirstPixelAfter(over.top());
    return QRect(left, top, FirstPixelAfter(over.right()) - left, FirstPixelAfter(over.bottom()) - top)
        .intersected(DeviceBox);
}

namespace {
/// One row of the box at a whole scale factor: each cell `Scale` times over.
template <int Scale> void WidenRow(const std::uint32_t* from, std::uint32_t* to, int first, int end)
{
    // Whole cells first, in a loop that the compiler turns into vector shuffles.
    int x = first;
    for (; x < end && x % Scale != 0; ++x)
        to[x] = from[x / Scale];
    const int cells = (end - x) / Scale;
    std::uint32_t* out = to + x;
    const std::uint32_t* in = from + x / Scale;
    for (int i = 0; i < cells; ++i)
        for (int k = 0; k < Scale; ++k)
            out[i * Scale + k] = in[i];
    for (x += cells * Scale; x < end; ++x)
        to[x] = from[x / Scale];
}
} // namespace

void TPaintBox::ScaleInto(const QRect& part, uchar* bits, qsizetype stride, QPoint origin) const
{
    if (part.isEmpty())
        return;
    const std::uint32_t* canvas = std::as_const(Surface).Bits();
    const int box = DeviceBox.left();
    const int width = part.width();
    const auto line = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(bits + (y - origin.y()) * stride) - origin.x() + part.left();
    };
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const int row = CellOfRow[y - DeviceBox.top()];
        // Rows that show the same cells as the one above are copies of it.
        if (y > part.top() && row == CellOfRow[y - 1 - DeviceBox.top()]) {
            std::memcpy(line(y), line(y - 1), width * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* from = canvas + row * TDrawingSurface::Width;
        std::uint32_t* to = line(y) - part.left() + box;
        const int first = part.left() - box;
        const int end = first + width;
        if (WholeScale == 2)
            WidenRow<2>(from, to, first, end);
        else if (WholeScale == 3)
            WidenRow<3>(from, to, first, end);
        else
            for (int x = first; x < end; ++x)
                to[x] = from[CellOfColumn[x]];
    }
}

void TPaintBox::FitScaling(const QTransform& toDevice)
{
    // Device pixel p shows the cell under its centre, p + 0.5, so that each cell takes the
    // device pixels whose centres fall in it: whole squares at whole scale factors, and at
    // fractional ones 1 or 2 pixels, spread as evenly as the box's edges allow. A centre on
    // an edge goes to the right or lower side, as in Qt's clipping of the widgets.
    ScaledFor = toDevice;
    const auto edges = [](qreal origin, qreal scale, int size, std::vector<int>& cells) {
        const int first = FirstPixelAfter(origin);
        const int end = FirstPixelAfter(origin + size * scale);
        cells.resize(std::max(0, end - first));
        for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
            // Divided rather than multiplied by the inverse, so that a centre on an edge
            // stays exactly on it.
            const qreal logical = (first + i + 0.5 - origin) / scale;
            cells[i] = std::clamp(static_cast<int>(std::ceil(logical)) - 1, 0, size - 1);
        }
        return std::pair { first, end };
    };
    const auto [left, right] = edges(toDevice.dx(), toDevice.m11(), TDrawingSurface::Width, CellOfColumn);
    const auto [top, bottom] = edges(toDevice.dy(), toDevice.m22(), TDrawingSurface::Height, CellOfRow);
    DeviceBox = QRect(left, top, right - left, bottom - top);
    // At a whole scale factor with the box on whole device pixels, column x shows cell x / k.
    WholeScale = 0;
    const int k = static_cast<int>(toDevice.m11());
    if (k == toDevice.m11() && toDevice.dx() == left && right - left == k * TDrawingSurface::Width)
        WholeScale = k;
}
