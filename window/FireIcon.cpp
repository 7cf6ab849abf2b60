// SPDX-License-Identifier: MIT
#include "FireIcon.h"

#include "PngIcon.h"

#include <QString>

QIcon FireIcon()
{
    // The PNGs under packaging/icons, built in as the resource ":/icon" (window/CMakeLists.txt).
    // Only the sizes a title bar and a task switcher use: the window system is handed every
    // size the icon has, decoded, and the larger ones would cost memory for pictures that
    // the desktop takes from the installed icon theme instead.
    QIcon icon;
    for (const int size : WindowIconSizes)
        icon.addPixmap(PngPixmap(QString(":/icon/%1.png").arg(size)));
    return icon;
}
