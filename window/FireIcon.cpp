#include "FireIcon.h"

#include <QSize>
#include <QString>

QIcon FireIcon()
{
    // The PNGs under packaging/icons, built in as the resource ":/icon" (window/CMakeLists.txt).
    QIcon icon;
    for (const int size : { 16, 32, 48, 64, 128, 256 })
        icon.addFile(QString(":/icon/%1.png").arg(size), QSize(size, size));
    return icon;
}
