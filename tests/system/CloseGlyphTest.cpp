// SPDX-License-Identifier: MIT
// The Close button's check mark is the one rendered from window/glyphs/check.svg, at the
// sizes that screens of every density ask for.

#include "BitBtn.h"

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

namespace {
// Catches a glyph other than the committed one (the style's own OK icon, say), the 2x picture
// missing (a blurred glyph at scale 2) or the two sizes swapped in the resource.
TEST(CloseGlyph, IsTheCommittedCheckMarkAtEachDensity)
{
    const QIcon glyph = CheckGlyph();
    for (const int ratio : { 1, 2 }) {
        SCOPED_TRACE(ratio);
        const QString file = QString("%1/check-%2.png").arg(ARDELUME_GLYPH_DIR).arg(16 * ratio);
        // Both premultiplied, as a pixmap keeps them.
        const QImage committed = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(committed.isNull()) << file.toStdString();
        const QImage shown
            = glyph.pixmap(QSize(16, 16), ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown.size(), QSize(16 * ratio, 16 * ratio));
        EXPECT_TRUE(shown == committed);
    }
}
} // namespace
