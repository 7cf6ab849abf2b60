// SPDX-License-Identifier: MIT
#include "PaintBox.h"

#include "ShmPresenter.h"
#include "StartGuard.h"
#include "WaylandPresenter.h"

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

QRect ToLogical(const TPixelRect& part)
{
    return QRect(part.Left, part.Top, part.Right - part.Left, part.Bottom - part.Top);
}

/// The first device pixel whose centre lies beyond `edge` (in device pixels).
int FirstPixelAfter(qreal edge) { return static_cast<int>(std::floor(edge + 0.5)); }
} // namespace

TPaintBox::TPaintBox(QWidget* parent)
    : QWidget(parent)
    , Picture(reinterpret_cast<const uchar*>(std::as_const(Surface).Bits()), TDrawingSurface::Width,
          TDrawingSurface::Height, TDrawingSurface::Width * 4, QImage::Format_RGB32)
{
    // Every paint covers the whole box with the canvas, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    OnWayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::GetCanvasReady()
{
    if (Presenter)
        Presenter->WaitUntilRead();
}

bool TPaintBox::Shown() const
{
    const QWindow* handle = window()->windowHandle();
    return isVisible() && !window()->isMinimized() && handle && handle->isExposed();
}

void TPaintBox::Present()
{
    if (!Shown() || PresentStraight())
        return;
    // Qt paints and shows only the parts that were drawn on.
    PresentPending = true;
    Surface.TakeDamage().ForEachRun([this](const TPixelRect& part) { update(ToLogical(part)); });
}

bool TPaintBox::PresentStraight()
{
    // Straight where each canvas pixel is a whole square of device pixels; at fractional
    // scales the paint event does the scaling.
    const qreal ratio = devicePixelRatioF();
    const int scale = static_cast<int>(ratio);
    const QPoint at = mapTo(window(), QPoint(0, 0)) * scale;
    if (OnWayland) {
        if (ratio == 1)
            return PresentOnWayland();
        if (WaylandPresenter) {
            // The subsurface would cover the box with canvas pixels at the wrong size.
            WaylandPresenter.reset();
            PresentPending = true;
            update();
        }
        return false;
    }
    if (scale < 1 || scale != ratio)
        return false;
    // The top-level's X window; the box itself has none.
    const WId id = window()->windowHandle()->winId();
    if (Presenter && Presenter->Failed()) {
        // What the last puts should have shown may be missing: Qt shows the whole canvas.
        StraightFailedFor = Presenter->Window();
        StraightFailedAt = Presenter->Scale();
        Presenter.reset();
        PresentPending = true;
        update();
    }
    if (!Presenter || Presenter->Window() != id || Presenter->Scale() != scale) {
        if (StraightFailedFor == id && StraightFailedAt == scale)
            return false;
        Presenter.reset();
        Presenter = TShmPresenter::Create(static_cast<std::uint32_t>(id), Memory, scale);
        if (!Presenter) {
            StraightFailedFor = id;
            StraightFailedAt = scale;
            return false;
        }
    }
    // Only what was drawn since the last present: the rest of the screen already shows the
    // canvas, because Qt's paints show it as it is too.
    bool put = false;
    Surface.TakeDamage().ForEachRun([&](const TPixelRect& part) {
        Presenter->Put(part, at.x(), at.y());
        put = true;
    });
    if (put)
        Presenter->Finish();
    return true;
}

QPoint TPaintBox::PlaceOnSurface() const
{
    // The window's surface holds Qt's decorations around the widgets.
    const QMargins frame = window()->windowHandle()->frameMargins();
    return mapTo(window(), QPoint(0, 0)) + QPoint(frame.left(), frame.top());
}

bool TPaintBox::MakeWaylandPresenter()
{
    if (!WaylandPresenter && !WaylandFailed) {
        WaylandPresenter = TWaylandPresenter::Create(window()->windowHandle(), PlaceOnSurface());
        WaylandFailed = !WaylandPresenter;
    }
    return WaylandPresenter != nullptr;
}

bool TPaintBox::PresentOnWayland()
{
    if (WaylandPresenter && WaylandPresenter->Failed()) {
        // What the last commits should have shown may be missing: Qt shows the whole canvas.
        WaylandPresenter.reset();
        WaylandFailed = true;
        PresentPending = true;
        update();
    }
    if (!WaylandPresenter) {
        if (!MakeWaylandPresenter())
            return false;
        // A new subsurface shows when Qt next commits the window's surface.
        PresentPending = true;
        update(QRect(0, 0, 1, 1));
    }
    if (const QPoint place = PlaceOnSurface(); WaylandPresenter->Place() != place) {
        // So does a new place.
        WaylandPresenter->MoveTo(place);
        PresentPending = true;
        update(QRect(0, 0, 1, 1));
    }
    WaylandPresenter->Present(std::as_const(Surface), Surface.TakeDamage());
    return true;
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
    if (watched == WatchedWindow && OnWayland) {
        // Qt makes the window a new surface each time it is shown: the subsurface lay on the old one.
        if (event->type() == QEvent::Hide
            || (event->type() == QEvent::Expose && WaylandPresenter
                && WaylandPresenter->Parent() != TWaylandPresenter::SurfaceOf(WatchedWindow))) {
            WaylandPresenter.reset();
            WaylandFailed = false;
        }
        // Made before Qt commits the exposed window, which then shows the subsurface at once
        // and needs no second buffer for it.
        if (event->type() == QEvent::Expose && WatchedWindow->isExposed() && isVisible() && devicePixelRatioF() == 1)
            MakeWaylandPresenter();
    }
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
        if (WaylandPresenter) {
            // Qt's picture of the box lies under the subsurface, which must show the repaint too.
            Surface.AddDamage(repaint);
            WaylandPresenter->Present(std::as_const(Surface), Surface.TakeDamage());
        }
    }

    if (Presenter)
        Presenter->QtDrew();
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
