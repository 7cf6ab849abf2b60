#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

// QIcon::addFile, and QStyle::standardIcon with it, leaves each file's format to be
// detected, and to detect it Qt loads every image-format plugin (gif, ico, and jpeg with
// libjpeg) just to ask whether it reads PNG; the program's icons are decoded here by Qt's
// built-in PNG reader, named outright, so that none of those plugins is ever loaded.

/// The picture in a PNG file or resource, decoded by the built-in PNG reader; null if it
/// cannot be read.
QPixmap PngPixmap(const QString& file);

/// The style's standard OK icon (QStyle::SP_DialogOkButton) for `widget`, loading no
/// image-format plugin where the style is one of Qt's own.
QIcon StandardOkIcon(const QWidget& widget);
