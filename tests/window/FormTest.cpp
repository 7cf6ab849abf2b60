// SPDX-License-Identifier: MIT
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <ostream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {
std::string TextOf(const QWidget* w)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text().toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text().toStdString();
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->currentText().toStdString();
    return {};
}
} // namespace

// Catches a window that a window manager could resize, minimise or maximise, a wrong caption
// or client size, a background other than the button face, a form font of the wrong height,
// and a window not centred when first shown (the offscreen screen, 800 x 600, is lower than
// the window, whose top then goes on the screen's).
TEST_F(WindowTest, IsAFixedDialogFramedWindowCentredOnTheScreen)
{
    EXPECT_EQ(Form->windowTitle().toStdString(), "Ardelume - Version 1.0");
    EXPECT_EQ(Form->size(), QSize(583, 657));
    EXPECT_EQ(Form->minimumSize(), QSize(583, 657));
    EXPECT_EQ(Form->maximumSize(), QSize(583, 657));
    const Qt::WindowFlags flags = Form->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Form->palette().color(QPalette::Window), Form->palette().color(QPalette::Button));
    EXPECT_EQ(QFontInfo(Form->font()).pixelSize(), 11);

    ShowAndSettle();
    ExpectPlacedOn(Form->frameGeometry(), Form->screen()->availableGeometry());
}

// Catches a control missing, misnamed, misplaced, with the wrong text or font, or out of
// the declaration order that also sets their stacking (the paint box above the bevel).
TEST_F(WindowTest, ControlsStandWhereTheLayoutPutsThem)
{
    struct TRow {
        const char* Name;
        QRect Geometry;
        std::string Text;
        int FontPixels;
        bool Bold;
    };
    const std::vector<TRow> rows {
        { "BitBtn1", { 254, 567, 75, 25 }, "Close", 11, false },
        { "Label1", { 194, 619, 196, 16 }, "A field of living fire", 13, true },
        { "Bevel1", { 18, 11, 543, 534 }, "", 11, false },
        { "CheckBox1", { 152, 599, 73, 17 }, "Fire Balls", 13, false },
        { "PaintBox1", { 27, 18, 520, 520 }, "", 11, false },
        { "ModelType", { 16, 560, 113, 21 }, "Multi-Phase Shift", 11, false },
    };
    std::vector<std::string> order;
    for (const QObject* child : Form->children())
        if (!child->objectName().isEmpty())
            order.push_back(child->objectName().toStdString());
    EXPECT_EQ(order,
        (std::vector<std::string> { "Timer1", "BitBtn1", "Label1", "Bevel1", "CheckBox1", "PaintBox1", "ModelType" }));

    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const auto* w = Form->findChild<QWidget*>(row.Name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), row.Geometry);
        EXPECT_EQ(TextOf(w), row.Text);
        EXPECT_EQ(QFontInfo(w->font()).pixelSize(), row.FontPixels);
        EXPECT_EQ(w->font().bold(), row.Bold);
    }
    EXPECT_EQ(Form->CheckBox1.font().family().toStdString(), "Arial");
    EXPECT_EQ(Form->Label1.font().family().toStdString(), "Arial");
    EXPECT_EQ(Form->Bevel1.frameShape(), QFrame::Panel);
    EXPECT_EQ(Form->Bevel1.frameShadow(), QFrame::Sunken);
}

// Catches the settings that make the controls behave as the window needs: the check box
// on at start, the selector editable with its two items (rows 13 pixels high) and item 0
// selected, never adding typed text, and the Close button the default one with its check
// mark at 16 pixels and twice that. (The timer's settings are the timer test's.)
TEST_F(WindowTest, ControlsStartWithTheirSettings)
{
    EXPECT_TRUE(Form->CheckBox1.isChecked());
    EXPECT_TRUE(Form->BallsOn);
    EXPECT_TRUE(Form->ModelType.isEditable());
    ASSERT_EQ(Form->ModelType.count(), 2);
    EXPECT_EQ(Form->ModelType.itemText(0).toStdString(), "Multi-Phase Shift");
    EXPECT_EQ(Form->ModelType.itemText(1).toStdString(), "Circular");
    EXPECT_EQ(Form->ModelType.ItemIndex(), MultiPhaseShift);
    EXPECT_EQ(Form->ModelIndex(), MultiPhaseShift);
    EXPECT_EQ(Form->ModelType.insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(Form->ModelType.view()->sizeHintForRow(0), 13);
    EXPECT_TRUE(Form->BitBtn1.isDefault());
    EXPECT_EQ(Form->DefaultButton(), &Form->BitBtn1);
    EXPECT_EQ(Form->BitBtn1.icon().availableSizes(), (QList<QSize> { QSize(16, 16), QSize(32, 32) }));
}

// Catches creation that does more or less than start the fire once: the field, palette and
// balls must be exactly those of one start-up, with the balls on and a clear to come. A
// check box handler attached before the box was checked would launch the balls a second
// time, from a later clock reading.
TEST(WindowCreation, StartsTheFireOnce)
{
    const ScriptedClock::TUse clock(4242);
    const auto form = std::make_unique<TForm1>();
    ScriptedClock::Time = 4242;
    const auto expected = std::make_unique<TTestFire>();
    TDriver<TTestFire> driver { *expected };
    driver.Create();
    EXPECT_TRUE(form->Heat == expected->Heat);
    EXPECT_TRUE(form->Palette == expected->Palette);
    EXPECT_TRUE(form->Balls == expected->Balls);
    EXPECT_TRUE(form->BallsOn);
    EXPECT_TRUE(form->ClearPending);
}

// Catches a tab order other than Close, Fire Balls, selector, and a window that opens with
// the focus anywhere but on Close (where Enter and Space both close it at once).
TEST_F(WindowTest, TabOrderStartsAtCloseWhichHasTheFocus)
{
    ShowAndSettle();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    EXPECT_EQ(QApplication::focusWidget(), &Form->BitBtn1);
    std::vector<std::string> order;
    QWidget* w = &Form->BitBtn1;
    for (int i = 0; i < 3; ++i) {
        order.push_back(w->objectName().toStdString());
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(Form.get()) || w->focusProxy());
    }
    EXPECT_EQ(order, (std::vector<std::string> { "BitBtn1", "CheckBox1", "ModelType" }));
    EXPECT_EQ(w, &Form->BitBtn1);
}

// Catches keyboard focus on Close that cannot be seen: Qt's styles draw the default button's
// frame the same with and without the focus. The focused button differs from the unfocused
// one only inside its frame, by a rectangle of dots around its glyph and caption.
TEST_F(WindowTest, FocusOnCloseCanBeSeen)
{
    ShowAndSettle();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->BitBtn1.setFocus();
    Settle();
    ASSERT_TRUE(Form->BitBtn1.hasFocus());
    const QImage focused = Form->BitBtn1.grab().toImage();
    Form->CheckBox1.setFocus();
    Settle();
    ASSERT_FALSE(Form->BitBtn1.hasFocus());
    const QImage unfocused = Form->BitBtn1.grab().toImage();
    ASSERT_EQ(focused.size(), unfocused.size());

    // Inside the frame (2 pixels wide in every style here), rows and columns of differing
    // pixels, each row or column every other pixel at most, as dots are.
    const QRect inside = QRect(QPoint(0, 0), focused.size()).adjusted(2, 2, -3, -3);
    int outside = 0;
    int differing = 0;
    QRect bounds;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) == unfocused.pixel(x, y))
                continue;
            if (!inside.contains(x, y)) {
                ++outside;
                continue;
            }
            ++differing;
            bounds |= QRect(x, y, 1, 1);
        }
    EXPECT_EQ(outside, 0) << "the focus changes the button's frame";
    ASSERT_GT(differing, 0) << "focused and unfocused, Close is drawn the same";
    // A rectangle around the caption: wider than half the button, and with its dots on all
    // four sides, so about half of its outline's pixels.
    EXPECT_GT(bounds.width(), focused.width() / 2);
    EXPECT_GT(bounds.height(), focused.height() / 2);
    const int outline = 2 * (bounds.width() + bounds.height());
    EXPECT_NEAR(differing, outline / 2, outline / 8);
}

// Catches Close activated by a key that is not plain Enter: Escape (a main window has no
// cancel button) or Enter held with Ctrl, Shift or Alt, from any control, the focused
// Close button included.
TEST_F(WindowTest, OnlyPlainEnterActivatesClose)
{
    ShowAndSettle();
    int clicks = 0;
    QObject::connect(&Form->BitBtn1, &QAbstractButton::clicked, [&] { ++clicks; });
    const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys { { Qt::Key_Escape, Qt::NoModifier },
        { Qt::Key_Return, Qt::ControlModifier }, { Qt::Key_Return, Qt::ShiftModifier },
        { Qt::Key_Return, Qt::AltModifier }, { Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier } };
    for (QWidget* control : std::initializer_list<QWidget*> { &Form->BitBtn1, &Form->CheckBox1, &Form->ModelType })
        for (const auto& [key, modifiers] : keys) {
            SCOPED_TRACE(control->objectName().toStdString() + " key " + std::to_string(key) + " modifiers "
                + std::to_string(modifiers.toInt()));
            control->setFocus();
            QTest::keyClick(control, key, modifiers);
            Settle();
            EXPECT_EQ(clicks, 0);
            ASSERT_TRUE(Form->isVisible());
        }
    // Plain Enter still does.
    QTest::keyClick(&Form->CheckBox1, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
}

struct TCloseWay {
    const char* Name;
    void (*Act)(TForm1&);
};

// Names the row in test names and messages, where GoogleTest would print its bytes.
void PrintTo(const TCloseWay& row, std::ostream* out) { *out << row.Name; }

class ClosingTest : public WindowTest, public ::testing::WithParamInterface<TCloseWay> { };

// Catches a way of closing the window that does not end the program's event loop with code
// 0: Enter from each control (the selector's text field would otherwise swallow it), the
// Close button, and the window's close box as the platform reports it.
TEST_P(ClosingTest, EndsTheEventLoopWithCodeZero)
{
    ShowAndSettle();
    QTimer::singleShot(0, Form.get(), [this] { GetParam().Act(*Form); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->ModelType.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosingTest,
    ::testing::Values(TCloseWay { "EnterOnClose", [](TForm1& f) { QTest::keyClick(&f.BitBtn1, Qt::Key_Return); } },
        TCloseWay { "KeypadEnterOnFireBalls",
            [](TForm1& f) {
                f.CheckBox1.setFocus();
                QTest::keyClick(&f.CheckBox1, Qt::Key_Enter, Qt::KeypadModifier);
            } },
        TCloseWay { "EnterInTheSelectorsText",
            [](TForm1& f) {
                f.ModelType.setFocus();
                QTest::keyClicks(&f.ModelType, "Nothing");
                QTest::keyClick(&f.ModelType, Qt::Key_Return);
            } },
        TCloseWay { "ClickOnClose", [](TForm1& f) { QTest::mouseClick(&f.BitBtn1, Qt::LeftButton); } },
        TCloseWay { "CloseBox",
            [](TForm1& f) {
                QCloseEvent request;
                QCoreApplication::sendEvent(f.windowHandle(), &request);
            } }),
    [](const ::testing::TestParamInfo<TCloseWay>& info) { return std::string(info.param.Name); });
