// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QString>

// The program's icons, read by Qt's built-in PNG reader named outright, so that no
// image-format plugin is loaded to detect their format.

/// The picture in a PNG file or resource, decoded by the built-in PNG reader; null if it
/// cannot be read.
QPixmap PngPixmap(const QString& file);
