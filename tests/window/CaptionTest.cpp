// SPDX-License-Identifier: MIT
// Every caption of the window fits the room its control gives it, in the font the control
// actually got from the fonts installed. CTest runs this with the system's fonts and with
// DejaVu alone (fonts/dejavu-only.conf), the fonts of a bare system.

#include "WindowFixture.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>

#include <string>

namespace {
struct TRoom {
    std::string Control;
    QString Text;
    int Width; // the text's width in the control's font
    int Room; // the width the control gives its text
    std::string Family;
};

void ExpectFits(const TRoom& room)
{
    EXPECT_LE(room.Width, room.Room) << room.Control << ": \"" << room.Text.toStdString() << "\" in " << room.Family
                                     << " is " << room.Width << " pixels wide, and the control gives it " << room.Room;
}

TRoom Measure(const std::string& control, const QWidget& widget, const QString& text, int room)
{
    return { control, text, QFontMetrics(widget.font()).horizontalAdvance(text), room,
        QFontInfo(widget.font()).family().toStdString() };
}

// Catches a caption cut off because the font that stands in for the layout's fonts is wider
// than they are: "Multi-Phase Shif" in the selector, "Fire Balls" clipped beside its box, or
// the label broken onto a second line or cut at the bottom.
TEST_F(WindowTest, EveryCaptionFitsItsControl)
{
    ShowAndSettle();
    // The selector's text is shown by its line edit, inside a margin of 2 pixels each side.
    const QLineEdit* edit = Form->ModelType.lineEdit();
    ASSERT_NE(edit, nullptr);
    constexpr int LineEditMargin = 2;
    for (int i = 0; i < Form->ModelType.count(); ++i)
        ExpectFits(Measure("ModelType", *edit, Form->ModelType.itemText(i),
            edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right()
                - 2 * LineEditMargin));

    QStyleOptionButton box;
    box.initFrom(&Form->CheckBox1);
    box.text = Form->CheckBox1.text();
    const QRect contents = Form->CheckBox1.style()->subElementRect(QStyle::SE_CheckBoxContents, &box, &Form->CheckBox1);
    ExpectFits(Measure("CheckBox1", Form->CheckBox1, Form->CheckBox1.text(), contents.width()));
    EXPECT_LE(QFontMetrics(Form->CheckBox1.font()).height(), contents.height()) << "CheckBox1's caption is cut";

    ExpectFits(Measure("Label1", Form->Label1, Form->Label1.text(), Form->Label1.contentsRect().width()));
    EXPECT_FALSE(Form->Label1.wordWrap());
    EXPECT_LE(QFontMetrics(Form->Label1.font()).height(), Form->Label1.contentsRect().height())
        << "Label1's line is cut";

    // The button's text goes beside its glyph, inside the button's frame and margins.
    const QStyle* style = Form->BitBtn1.style();
    const int margins = 2
        * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &Form->BitBtn1)
            + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &Form->BitBtn1));
    ExpectFits(Measure("BitBtn1", Form->BitBtn1, Form->BitBtn1.text(),
        Form->BitBtn1.width() - margins - Form->BitBtn1.iconSize().width() - 4));
}
} // namespace
