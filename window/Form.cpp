// SPDX-License-Identifier: MIT
#include "Form.h"

#include "wayland/plugins/CaptionFont.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

#include <xcb/xcb.h>

TForm::TForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TForm::~TForm() { QCoreApplication::instance()->removeNativeEventFilter(this); }

bool TForm::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // The X server tells the window's own client that the window is gone; the window is then
    // closed as if by its close box, and the program ends as when it is closed.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY && windowHandle()
        && reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == windowHandle()->winId())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return false;
}

void TForm::SetDialogFrame(int clientWidth, int clientHeight)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes are what tells the window manager that the frame
    // cannot be resized.
    setFixedSize(clientWidth, clientHeight);
}

void TForm::SetDefaultButton(QPushButton* button)
{
    if (Default)
        Default->setDefault(false);
    Default = button;
    if (button)
        button->setDefault(true);
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    // Key presses that the focused control leaves alone come up to the window.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier && Default && Default->isVisible() && Default->isEnabled()) {
        Default->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm::showEvent(QShowEvent* event)
{
    // The show event comes before the window is mapped, so the move puts it in place at
    // once; a top-level's position is that of its frame. The frame is centred where its size
    // is known by now; on X11 it is known only once the window manager has framed the window,
    // so there the client area is centred, and the window manager keeps the client where it is
    // asked to be (static gravity). Where the screen is too small for the window, its top and
    // left edges go on the screen's, and the window manager is asked to put its frame's
    // corner there (north-west gravity), so that the title bar can still be reached.
    if (!Centred && !event->spontaneous() && isWindow()) {
        Centred = true;
        if (const QScreen* shown = screen()) {
            const QRect area = shown->availableGeometry();
            const QSize outer = frameGeometry().size();
            const QPoint place(area.left() + std::max(0, (area.width() - outer.width()) / 2),
                area.top() + std::max(0, (area.height() - outer.height()) / 2));
            move(place);
            QWindow* handle = windowHandle();
            if (handle && (outer.width() > area.width() || outer.height() > area.height()))
                handle->setFramePosition(place);
        }
    }
    if (QWindow* handle = windowHandle())
        handle->setProperty(CaptionFontProperty, font());
    QWidget::showEvent(event);
}

namespace {
// Families of the layout that fontconfig has no metric-compatible stand-in for, each with
// the family whose widths come closest to its own and for which fontconfig knows one
// (Arial: Liberation Sans or Arimo, where installed).
struct TStandIn {
    const char* Family;
    const char* Closest;
};
constexpr TStandIn StandIns[] { { "MS Sans Serif", "Arial" } };
} // namespace

QFont FontOrNearest(const QString& family, int pixelHeight, bool bold)
{
    // Where the family is missing, the platform's font matching takes the closest substitute
    // it knows (a metric-compatible one where installed) and otherwise the system's sans font.
    QString asked = family;
    if (!QFontDatabase::hasFamily(family))
        for (const TStandIn& standIn : StandIns)
            if (family == QLatin1String(standIn.Family))
                asked = QString::fromLatin1(standIn.Closest);
    QFont font(asked);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void FitText(QWidget& control, const QString& text, int room)
{
    // Narrowed rather than made smaller, so that the line keeps the layout's height; each
    // step is one percent, from the ratio of the widths, until the text fits.
    QFont font = control.font();
    int width = QFontMetrics(font).horizontalAdvance(text);
    if (width <= room || room <= 0)
        return;
    int stretch = std::clamp(100 * room / width, MinimumStretch, 100);
    for (;; --stretch) {
        font.setStretch(stretch);
        width = QFontMetrics(font).horizontalAdvance(text);
        if (width <= room || stretch == MinimumStretch)
            break;
    }
    control.setFont(font);
}
