// The Close button's OK icon, which the program builds itself so that no image-format plugin
// is loaded, is the one Qt's own styles give, with and without an icon theme that has one.

#include "PngIcon.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {
struct TOkIconCase {
    const char* Style;
    bool ThemeHasIcon;
};

void PrintTo(const TOkIconCase& c, std::ostream* out)
{
    *out << c.Style << (c.ThemeHasIcon ? ", theme with dialog-ok" : ", Qt's built-in pictures");
}

class OkIcon : public ::testing::TestWithParam<TOkIconCase> {
protected:
    void SetUp() override
    {
        SavedPaths = QIcon::themeSearchPaths();
        SavedTheme = QIcon::themeName();
        if (GetParam().ThemeHasIcon)
            UseThemeWithOkIcon();
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(SavedPaths);
        QIcon::setThemeName(SavedTheme);
    }

    // A theme of one 16-pixel "dialog-ok" picture, plain red so that it is told apart
    // from Qt's own check mark.
    void UseThemeWithOkIcon()
    {
        ASSERT_TRUE(Themes.isValid());
        const QDir root(Themes.path());
        ASSERT_TRUE(root.mkpath("ardelume-test/16x16/actions"));
        QFile index(root.filePath("ardelume-test/index.theme"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Ardelume test\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n");
        index.close();
        ThemePicture = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
        ThemePicture.fill(QColor(255, 0, 0));
        ASSERT_TRUE(ThemePicture.save(root.filePath("ardelume-test/16x16/actions/dialog-ok.png"), "png"));
        QIcon::setThemeSearchPaths({ root.path() });
        QIcon::setThemeName("ardelume-test");
    }

    QTemporaryDir Themes;
    QImage ThemePicture;
    QStringList SavedPaths;
    QString SavedTheme;
};

// Catches an OK icon that differs from the style's own: a size missing or wrong, a picture
// other than Qt's built-in check mark, or the icon theme's picture ignored (or used where
// the theme has none). Pictures are compared at the sizes a button asks for on screens of
// every density, and beyond the largest picture.
TEST_P(OkIcon, IsTheStylesOwn)
{
    const std::unique_ptr<QStyle> style(QStyleFactory::create(GetParam().Style));
    ASSERT_TRUE(style);
    QWidget widget;
    widget.setStyle(style.get());
    const QIcon expected = style->standardIcon(QStyle::SP_DialogOkButton, nullptr, &widget);
    const QIcon built = StandardOkIcon(widget);
    ASSERT_FALSE(expected.isNull());
    ASSERT_FALSE(built.isNull());
    for (const int size : { 16, 24, 32, 48, 64, 96, 126, 128, 200 }) {
        for (const qreal ratio : { 1.0, 1.5, 2.0, 3.0 }) {
            SCOPED_TRACE(testing::Message() << size << " at " << ratio);
            const QImage a = built.pixmap(QSize(size, size), ratio).toImage();
            const QImage b = expected.pixmap(QSize(size, size), ratio).toImage();
            EXPECT_EQ(a.size(), b.size());
            EXPECT_EQ(a, b);
        }
    }
    // Compared once every picture has been drawn: Qt declares its 128-pixel picture as
    // 128 x 128 until it is first read, and it is 128 x 126.
    EXPECT_EQ(built.availableSizes(), expected.availableSizes());
    const bool fromTheme
        = built.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) == ThemePicture;
    EXPECT_EQ(fromTheme, GetParam().ThemeHasIcon);
}

INSTANTIATE_TEST_SUITE_P(QtStyles, OkIcon,
    ::testing::Values(TOkIconCase { "fusion", false }, TOkIconCase { "fusion", true }, TOkIconCase { "windows", false },
        TOkIconCase { "windows", true }),
    [](const ::testing::TestParamInfo<TOkIconCase>& info) {
        return std::string(info.param.Style) + (info.param.ThemeHasIcon ? "_ThemeIcon" : "_BuiltIn");
    });
} // namespace
