#include "FireIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

namespace {
QPixmap Ember(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 8.0, size / 8.0);
    // The stops follow the colour table: white at the heart, then yellow, red, and black.
    QRadialGradient glow(QPointF(size / 2.0, size * 0.62), size * 0.46);
    glow.setColorAt(0.0, QColor(252, 252, 252));
    glow.setColorAt(0.25, QColor(252, 252, 60));
    glow.setColorAt(0.55, QColor(252, 100, 1));
    glow.setColorAt(0.8, QColor(140, 0, 0));
    glow.setColorAt(1.0, QColor(0, 0, 0));
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(size / 2.0, size * 0.62), size * 0.46, size * 0.46);
    return pixmap;
}
} // namespace

QIcon FireIcon()
{
    QIcon icon;
    for (const int size : { 16, 32, 48, 64, 128 })
        icon.addPixmap(Ember(size));
    return icon;
}
