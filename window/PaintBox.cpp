#include "PaintBox.h"

#include "ShmPresenter.h"

#include <QExposeEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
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
    PresentPending = true;
    update();
}

bool TPaintBox::PresentStraight()
{
    // Where one canvas pixel is not one device pixel, Qt's painter does the scaling.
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
    // canvas, because Qt's paints show it as it is too. Each run of neighbouring stripes
    // with damage goes in one put of the rectangle around it: the X server copies a
    // rectangle row by row, and a row of 16 pixels costs it nearly as much as a long one.
    const QPoint at = mapTo(window(), QPoint(0, 0));
    const TDamage damage = Surface.TakeDamage();
    bool put = false;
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
        Presenter->Put(part, at.x(), at.y());
        put = true;
    }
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

    // One canvas pixel takes the same whole number of device pixels in both directions,
    // drawn without smoothing, so that every cell stays a crisp square at any scale. At a
    // fractional scale the strip that is left over on the right and at the bottom is black.
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const int scale = std::max(1, static_cast<int>(ratio));
    painter.scale(1 / ratio, 1 / ratio);
    const QRect target(0, 0, TDrawingSurface::Width * scale, TDrawingSurface::Height * scale);
    painter.drawImage(target, Picture);
    const int deviceWidth = static_cast<int>(std::ceil(width() * ratio));
    const int deviceHeight = static_cast<int>(std::ceil(height() * ratio));
    if (deviceWidth > target.width())
        painter.fillRect(target.width(), 0, deviceWidth - target.width(), deviceHeight, Qt::black);
    if (deviceHeight > target.height())
        painter.fillRect(0, target.height(), target.width(), deviceHeight - target.height(), Qt::black);
}

qreal TPaintBox::CanvasPerLogical() const
{
    const qreal ratio = devicePixelRatioF();
    return ratio / std::max(1, static_cast<int>(ratio));
}

TPixelRect TPaintBox::ToCanvas(const QRect& logical) const
{
    const qreal f = CanvasPerLogical();
    return { static_cast<int>(std::floor(logical.left() * f)), static_cast<int>(std::floor(logical.top() * f)),
        static_cast<int>(std::ceil((logical.right() + 1) * f)),
        static_cast<int>(std::ceil((logical.bottom() + 1) * f)) };
}

QRect TPaintBox::ToLogical(const TPixelRect& part) const
{
    const qreal f = CanvasPerLogical();
    const int left = static_cast<int>(std::floor(part.Left / f));
    const int top = static_cast<int>(std::floor(part.Top / f));
    return QRect(left, top, static_cast<int>(std::ceil(part.Right / f)) - left,
        static_cast<int>(std::ceil(part.Bottom / f)) - top);
}
