#include "PngIcon.h"

#include <QByteArrayView>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QStyle>

QPixmap PngPixmap(const QString& file)
{
    QImageReader reader(file, "png");
    // Without this, a named format still has every plugin asked whether it reads it.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon StandardOkIcon(const QWidget& widget)
{
    // Qt's own styles take the OK icon from the icon theme where the application follows
    // the desktop's settings and the theme has one, and otherwise from the three pictures
    // built into Qt. For them the same icon is built here; any other style is asked as usual.
    // Subclasses of Qt's styles carry class names of their own, so they are asked too.
    const QStyle* style = widget.style();
    const QByteArrayView kind(style->metaObject()->className());
    if (kind != "QFusionStyle" && kind != "QWindowsStyle")
        return style->standardIcon(QStyle::SP_DialogOkButton, nullptr, &widget);
    if (QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty()) {
        const QIcon themed = QIcon::fromTheme("dialog-ok");
        if (!themed.isNull())
            return themed;
    }
    QIcon icon;
    for (const int size : { 16, 32, 128 })
        icon.addPixmap(
            PngPixmap(QString(":/qt-project.org/styles/commonstyle/images/standardbutton-ok-%1.png").arg(size)));
    return icon;
}
