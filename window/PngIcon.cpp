// SPDX-License-Identifier: MIT
#include "PngIcon.h"

#include <QImage>
#include <QImageReader>

QPixmap PngPixmap(const QString& file)
{
    QImageReader reader(file, "png");
    // Without this, a named format still has every plugin asked whether it reads it.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
