#include "PaintBox.h"

#include "ShmPresenter.h"

#include <QExposeEvent>
#include <QPaintEvent>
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

QRect ToLogical(const TPixelRect& part)
{
    return QRect(part.Left, part.Top, part.Right - part.Left, part.Bottom - part.Top);
}

/// Calls `show` with the rectangle around each run of neighbouring stripes that have damage:
/// the X server and Qt's backing store copy a rectangle row by row, and a row of 16 pixels
/// costs nearly as much as a long one, so a few wide rectangles beat many narrow ones.
template <typename TShow>
void ForEachDamagedPart(const TDamage& damage, TShow show)
{
    for (int s = 0; s < TDamage::Stripes;) {
        if (damage.Rows[s].IsEmpty()) {
            ++s;
            continue;
        }
        TPixelRect part { s * TDamage::StripeWidth, damage.Rows[s].Top, 0, damage.Rows[s].Bottom };
        for (; s < TDamage::Stripes && !damage.Rows[s].IsEmpty(); ++s) {
            part.Top = std::min(part.Top, damage.Rows[s].Top);
            part.Bottom = std::max(part.Bottom, damage.Rows[s].Bottom);
        }
        part.Right = std::min(s * TDamage::StripeWidth, TDrawingSurface::Width);
        show(part);
    }
}

/// The first device pixel whose centre lies beyond `edge` (in device pixels).
int FirstPixelAfter(qreal edge) { return static_cast<int>(std::floor(edge + 0.5)); }

TPixelRect Union(const TPixelRect& a, const TPixelRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return { std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
        std::max(a.Bottom, b.Bottom) };
}
} // namespace

TPaintBox::TPaintBox(QWidget* parent)
    : QWidget(parent)
    , Picture(reinterpret_cast<const uchar*>(std::as_const(Surface).Bits()), TDrawingSurface::Width,
          TDrawingSurface::Height, TDrawingSurface::Width * 4, QImage::Format_RGB32)
{
    // Every paint covers the whole box with the canvas, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

TPaintBox::~TPaintBox() = default;

TDrawingSurface& TPaintBox::Canvas()
{
    if (Presenter)
        Presenter->WaitUntilRead();
    return Surface;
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
    ForEachDamagedPart(Surface.TakeDamage(), [this](const TPixelRect& part) { update(ToLogical(part)); });
}

bool TPaintBox::PresentStraight()
{
    // Where one canvas pixel is not one device pixel, the paint event does the scaling.
    if (devicePixelRatioF() != 1)
        return false;
    // The top-level's X window; the box itself has none.
    const WId id = window()->windowHandle()->winId();
    if (!Presenter || Presenter->Window() != id) {
        if (StraightFailedFor == id)
            return false;
        Presenter = TShmPresenter::Create(static_cast<std::uint32_t>(id), Memory);
        if (!Presenter) {
            StraightFailedFor = id;
            return false;
        }
    }
    // Only what was drawn since the last present: the rest of the screen already shows the
    // canvas, because Qt's paints show it as it is too.
    const QPoint at = mapTo(window(), QPoint(0, 0));
    bool put = false;
    ForEachDamagedPart(Surface.TakeDamage(), [&](const TPixelRect& part) {
        Presenter->Put(part, at.x(), at.y());
        put = true;
    });
    if (put)
        Presenter->Finish();
    return true;
}

void TPaintBox::Invalidate()
{
    AddRepaint(TDrawingSurface::Whole);
    update();
}

void TPaintBox::Repaint(const TPixelRect& part)
{
    AddRepaint(part);
    repaint(ToLogical(part));
}

void TPaintBox::AddRepaint(const TPixelRect& part)
{
    TPixelRect cut { std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, TDrawingSurface::Width),
        std::min(part.Bottom, TDrawingSurface::Height) };
    if (!cut.IsEmpty())
        PendingRepaint = Union(PendingRepaint, cut);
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
        Surface.SetClipRect(repaint);
        emit Paint();
        Surface.ResetClip();
    }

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
    // Drawn one to one in device pixels, so that the painter only copies.
    painter.setWorldTransform(toDevice.inverted());
    for (const QRect& part : event->region())
        DrawScaled(painter, part);
}

void TPaintBox::DrawScaled(QPainter& painter, const QRect& logical)
{
    const QRectF over = ScaledFor.mapRect(QRectF(logical));
    const int left = std::max(DeviceBox.left(), FirstPixelAfter(over.left()));
    const int top = std::max(DeviceBox.top(), FirstPixelAfter(over.top()));
    const int right = std::min(DeviceBox.right() + 1, FirstPixelAfter(over.right()));
    const int bottom = std::min(DeviceBox.bottom() + 1, FirstPixelAfter(over.bottom()));
    if (left >= right || top >= bottom)
        return;
    const std::uint32_t* canvas = std::as_const(Surface).Bits();
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* from = canvas + CellOfRow[y - DeviceBox.top()] * TDrawingSurface::Width;
        auto* to = reinterpret_cast<std::uint32_t*>(Scaled.scanLine(y - DeviceBox.top())) - DeviceBox.left();
        const int* cell = CellOfColumn.data() - DeviceBox.left();
        for (int x = left; x < right; ++x)
            to[x] = from[cell[x]];
    }
    painter.drawImage(QPoint(left, top), Scaled,
        QRect(left - DeviceBox.left(), top - DeviceBox.top(), right - left, bottom - top));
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
    if (Scaled.size() != DeviceBox.size())
        Scaled = QImage(DeviceBox.size(), QImage::Format_RGB32);
}
