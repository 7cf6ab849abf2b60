// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QString>

// QIcon::addFile leaves each file's format to be detected, and to detect it Qt loads every image-format plugin (gif, ico, and jpeg with
// libjpeg) just to ask whether it reads PNG; the program's icons are decoded here by Qt's
// built-in PNG reader, named outright, so that none of those plugins is ever loaded.

/// The picture in a PNG file or resource, decoded by the built-in PNG reader; null if it
/// cannot be read.
QPixmap PngPixmap(const QString& file);
