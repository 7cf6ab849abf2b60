// SPDX-License-Identifier: MIT
#include "Bevel.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

// Paints the frame as four filled strips, after rounding the widget's mapped edges to whole device
// pixels and cancelling the painter's scaling.
TBevel::TBevel(QWidget* parent)
    : QFrame(parent)
{
}

void TBevel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QTransform toDevice = painter.deviceTransform();
    // The device pixels whose centres lie inside the widget's rectangle.
    const QRectF area = toDevice.mapRect(QRectF(rect()));
    // An edge at 12.5 rounds to 13, so pixel 12, centred on it, is left out here but kept by a
    // right edge there.
    const int left = static_cast<int>(std::lround(area.left()));
    const int top = static_cast<int>(std::lround(area.top()));
    const int right = static_cast<int>(std::lround(area.right()));
    const int bottom = static_cast<int>(std::lround(area.bottom()));
    const int width = right - left, height = bottom - top;
    // A line as wide as the frame's, in whole device pixels.
    const int line = std::max(1, static_cast<int>(std::lround(lineWidth() * toDevice.m11())));
    // Opposite strips would overlap in anything smaller.
    if (width < 2 * line || height < 2 * line || frameShape() == QFrame::NoFrame)
        return;
    const QColor shade = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
    const QColor& topLeft = frameShadow() == QFrame::Raised ? light : shade;
    const QColor& bottomRight = frameShadow() == QFrame::Raised ? shade : light;
    // The inverse cancels the mapping to the device, so the fills below take device pixels.
    painter.setTransform(toDevice.inverted());
    painter.fillRect(left, top, width, line, topLeft);
    painter.fillRect(left, top, line, height, topLeft);
    // Starting one line in leaves the bottom-left corner, like the top-right one, in the top-left
    // colour.
    painter.fillRect(left + line, bottom - line, width - line, line, bottomRight);
    painter.fillRect(right - line, top + line, line, height - line, bottomRight);
}
