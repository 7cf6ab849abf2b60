// SPDX-License-Identifier: MIT
// The program's icon, which main() gives every window, is the one installed into the icon
// theme for the desktop entry.

#include "FireIcon.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

namespace {
// Catches an icon that differs from the installed one (the title bar and the task switcher
// would show one picture, the desktop's menus another), a size missing from the resource,
// and a size alias pointing at the wrong file. The large sizes stay out of the window's icon:
// the window system is handed every size, decoded, which costs memory for nothing.
TEST(WindowIcon, IsTheInstalledIconAtEveryWindowSize)
{
    const QIcon icon = FireIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_EQ(sizes.size(), static_cast<qsizetype>(WindowIconSizes.size()));
    for (const int size : WindowIconSizes) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(sizes.contains(QSize(size, size)));
        const QString file
            = QString("%1/%2x%2/apps/io.github.ardelume.Ardelume.png").arg(ARDELUME_ICON_THEME_DIR).arg(size);
        // Both premultiplied, as a pixmap keeps them: converting back would round the edges.
        const QImage installed = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(installed.isNull()) << file.toStdString();
        const QImage shown
            = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown.size(), QSize(size, size));
        EXPECT_TRUE(shown == installed);
    }
}
} // namespace
