// SPDX-License-Identifier: MIT
// A decoration for Qt's Wayland client with what a dialog frame has: the icon, the caption and
// a close box; it adds its margins to the window's smallest and largest sizes.

#include "CaptionFont.h"
#include "QtWaylandClasses.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaObject>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QRectF>
#include <QSize>
#include <QVariant>
#include <QWindow>

#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

#include <wayland-client.h>

#include <cstdint>

namespace {
constexpr int Border = 3;
constexpr int TitleBar = 30;
constexpr int IconSize = 22;
constexpr int Spacing = 5;
constexpr int CloseSize = 18;
constexpr int CloseRightMargin = 8;
constexpr int CaptionPixels = 14;
// The xdg_toplevel requests that set the size hints, by their opcodes in xdg-shell.
constexpr std::uint32_t XdgToplevelSetMaxSize = 7;
constexpr std::uint32_t XdgToplevelSetMinSize = 8;

class TDialogFrame final : public QtWaylandClient::QWaylandAbstractDecoration {
public:
    QMargins margins(MarginsType type) const override
    {
        return type == ShadowsOnly ? QMargins() : QMargins(Border, TitleBar, Border, Border);
    }

    bool handleMouse(QtWaylandClient::QWaylandInputDevice* input, const QPointF& local, const QPointF&,
        Qt::MouseButtons buttons, Qt::KeyboardModifiers) override
    {
        const bool onFrame = !Content().contains(local);
        if (onFrame && CloseBox().contains(local)) {
            // A close box closes on release, where it was pressed.
            if (isLeftClicked(buttons))
                ClosePressed = true;
            else if (isLeftReleased(buttons) && ClosePressed)
                CloseLater();
        } else if (onFrame && local.y() < TitleBar && isLeftClicked(buttons)) {
            startMove(input, buttons);
        }
        if (!buttons.testFlag(Qt::LeftButton) && !isLeftReleased(buttons))
            ClosePressed = false;
        setMouseButtons(buttons);
        return onFrame;
    }

    bool handleTouch(QtWaylandClient::QWaylandInputDevice* input, const QPointF& local, const QPointF&,
        QEventPoint::State state, Qt::KeyboardModifiers) override
    {
        if (state != QEventPoint::Pressed || Content().contains(local))
            return false;
        if (CloseBox().contains(local))
            CloseLater();
        else if (local.y() < TitleBar)
            startMove(input, Qt::LeftButton);
        return true;
    }

protected:
    void paint(QPaintDevice* device) override
    {
        // The buffer's own size: the window's geometry is in Qt's scaled pixels, which the
        // surface's are not where QT_SCALE_FACTOR is set.
        FrameSize = QSize(qRound(device->width() / device->devicePixelRatioF()),
            qRound(device->height() / device->devicePixelRatioF()));
        const QSize size = FrameSize;
        SendSizeHints();
        const QPalette palette = QGuiApplication::palette();
        // The Wayland window's own state: Qt repaints the frame as soon as the keyboard focus
        // comes or goes, but tells the QWindow only after a round trip to the compositor, so
        // QWindow::isActive() would still give the state before the change.
        const bool active = window()->handle() && window()->handle()->isActive();
        const QColor ink = palette.color(active ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
        QPainter painter(device);
        // Only the frame: the window's content lies inside it in the same buffer.
        const QRect frame(QPoint(0, 0), size);
        const QRect content = Content().toRect();
        for (const QRect& part : QRegion(frame).subtracted(content))
            painter.fillRect(part, palette.color(QPalette::Window));
        painter.setPen(palette.color(QPalette::Mid));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));

        int captionLeft = Border + Spacing;
        const QIcon icon = window()->icon();
        if (!icon.isNull()) {
            painter.drawPixmap(captionLeft, (TitleBar - IconSize) / 2, icon.pixmap(IconSize, IconSize));
            captionLeft += IconSize + Spacing;
        }
        // The caption in the form's family, at the title bar's own size.
        const QVariant formFont = window()->property(CaptionFontProperty);
        QFont font = formFont.canConvert<QFont>() ? formFont.value<QFont>() : painter.font();
        font.setPixelSize(CaptionPixels);
        font.setBold(false);
        font.setStretch(QFont::Unstretched);
        painter.setFont(font);
        painter.setPen(ink);
        const QRectF closeBox = CloseBox();
        painter.drawText(QRectF(captionLeft, 0, closeBox.left() - Spacing - captionLeft, TitleBar),
            Qt::AlignCenter | Qt::TextSingleLine, window()->title());

        // The close box: a cross of two strokes, as in most title bars.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ink, 2));
        const qreal half = closeBox.height() / 4.6;
        const QPointF centre = closeBox.center();
        painter.drawLine(centre + QPointF(-half, -half), centre + QPointF(half, half));
        painter.drawLine(centre + QPointF(-half, half), centre + QPointF(half, -half));
    }

private:
    // Closing hides the window, and with it goes this decoration, so not while Qt is still
    // inside it handing on the input. The call names the window itself: a widget's window
    // hands the queued call's event on to its widget, which would then run a member function
    // of QWindow on an object that is no QWindow.
    void CloseLater()
    {
        QWindow* const target = window();
        QMetaObject::invokeMethod(
            target, [target] { target->close(); }, Qt::QueuedConnection);
    }
    // The size hints go with the commit of the buffer being painted. Qt sends the window's
    // own minimum and maximum sizes when it makes the toplevel (and again whenever they
    // change), so they are sent after each of its, to the toplevel that is there.
    void SendSizeHints()
    {
        const QPlatformWindow* platform = window()->handle();
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        auto* toplevel = platform && native
            ? static_cast<wl_proxy*>(native->nativeResourceForWindow("xdg_toplevel", window()))
            : nullptr;
        if (!toplevel)
            return;
        const QMargins frame = margins(ShadowsExcluded);
        const QSize least = platform->windowMinimumSize().grownBy(frame);
        // No largest size is 0 in xdg-shell.
        const QSize most = platform->windowMaximumSize();
        const QSize largest(most.width() >= QWINDOWSIZE_MAX ? 0 : most.width() + frame.left() + frame.right(),
            most.height() >= QWINDOWSIZE_MAX ? 0 : most.height() + frame.top() + frame.bottom());
        if (toplevel == HintedToplevel && least == SentMinimum && largest == SentMaximum)
            return;
        const std::uint32_t version = wl_proxy_get_version(toplevel);
        wl_proxy_marshal_flags(toplevel, XdgToplevelSetMinSize, nullptr, version, 0, least.width(), least.height());
        wl_proxy_marshal_flags(toplevel, XdgToplevelSetMaxSize, nullptr, version, 0, largest.width(), largest.height());
        HintedToplevel = toplevel;
        SentMinimum = least;
        SentMaximum = largest;
    }
    QSize Size() const { return FrameSize.isEmpty() ? window()->frameGeometry().size() : FrameSize; }
    QRectF Content() const
    {
        const QSize size = Size();
        return QRectF(Border, TitleBar, size.width() - 2 * Border, size.height() - TitleBar - Border);
    }
    QRectF CloseBox() const
    {
        const int width = Size().width();
        return QRectF(width - CloseSize - CloseRightMargin, (TitleBar - CloseSize) / 2, CloseSize, CloseSize);
    }

    bool ClosePressed { false };
    QSize FrameSize; // in the surface's pixels, as at the last paint
    const wl_proxy* HintedToplevel { nullptr };
    QSize SentMinimum;
    QSize SentMaximum;
};
} // namespace

class TDialogFramePlugin final : public QtWaylandClient::QWaylandDecorationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ARDELUME_DECORATION_IID FILE "DialogFrame.json")
public:
    QtWaylandClient::QWaylandAbstractDecoration* create(const QString&, const QStringList&) override
    {
        return new TDialogFrame;
    }
};

#include "DialogFrame.moc"
