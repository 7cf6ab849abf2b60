// SPDX-License-Identifier: MIT
#include "BitBtn.h"

#include "PngIcon.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPen>
#include <QString>

namespace {
// The rectangle stands this far inside the button's edges: inside its bevel, around its
// glyph and caption.
constexpr int FocusInset = 4;
} // namespace

TBitBtn::TBitBtn(QWidget* parent)
    : QPushButton(parent)
{
}

void TBitBtn::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    // Every other pixel, in the caption's colour; at higher densities the dots grow with it.
    QPen dots(palette().color(QPalette::ButtonText), 1);
    dots.setDashPattern({ 1, 1 });
    painter.setPen(dots);
    painter.drawRect(rect().adjusted(FocusInset, FocusInset, -FocusInset - 1, -FocusInset - 1));
}

void TBitBtn::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        event->ignore(); // up to the window, which leaves it alone too
        return;
    }
    QPushButton::keyPressEvent(event);
}

QIcon CheckGlyph()
{
    // The PNGs under window/glyphs, built in as the resource ":/glyph" (window/CMakeLists.txt).
    QIcon icon;
    for (const int size : { 16, 32 })
        icon.addPixmap(PngPixmap(QString(":/glyph/check-%1.png").arg(size)));
    return icon;
}
