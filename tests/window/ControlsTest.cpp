// SPDX-License-Identifier: MIT
#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

// Catches a check box that does not stop the stamping when switched off, changes the balls
// while off, or does not relaunch them (as the plain model launches them, under the model
// selected at that moment) when switched on again, by mouse or by Space.
TEST_F(WindowTest, FireBallsOffStopsStampingAndOnRelaunches)
{
    const ScriptedClock::TUse clock;
    ShowAndSettle();
    for (int tick = 0; tick < 10; ++tick)
        RunTick(Form->Timer1);

    QTest::mouseClick(&Form->CheckBox1, Qt::LeftButton);
    EXPECT_FALSE(Form->CheckBox1.isChecked());
    EXPECT_FALSE(Form->BallsOn);
    const auto expected = Copy();
    for (int tick = 0; tick < 5; ++tick) {
        RunTick(Form->Timer1);
        expected->DiffuseAndDraw();
    }
    ExpectSameFire(*expected);

    // The launch reseeds the random source from the clock: both launches read the same time.
    const auto expectRelaunch = [&](const std::function<void()>& act, std::uint32_t time) {
        const auto launched = Copy();
        ScriptedClock::Time = time;
        act();
        ScriptedClock::Time = time;
        launched->LaunchBalls();
        EXPECT_TRUE(Form->CheckBox1.isChecked());
        EXPECT_TRUE(Form->BallsOn);
        EXPECT_TRUE(Form->Balls == launched->Balls);
    };
    expectRelaunch([&] { QTest::keyClick(&Form->CheckBox1, Qt::Key_Space); }, 5000);

    Form->ModelType.setFocus();
    QTest::keyClick(&Form->ModelType, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&Form->ModelType, "ci");
    ASSERT_EQ(Form->ModelIndex(), Circular);
    expectRelaunch(
        [&] {
            QTest::keyClick(&Form->CheckBox1, Qt::Key_Space);
            QTest::keyClick(&Form->CheckBox1, Qt::Key_Space);
        },
        7000);
}

struct TTypingCase {
    const char* Name;
    std::function<void(QWidget&)> Type; // starts with the whole text selected
    int Index;
    const char* Text;
    const char* Selected;
};

// Names the row in test names and messages, where GoogleTest would print its bytes.
void PrintTo(const TTypingCase& row, std::ostream* out) { *out << row.Name; }

class TypingTest : public WindowTest, public ::testing::WithParamInterface<TTypingCase> { };

// Catches a selector whose index does not follow what is typed (Qt's own combo box keeps
// its old index), completion that is case-sensitive or missing, a deletion that completes
// again or keeps an item selected, typed text that is lost when no item matches, and a
// model that does not switch at the balls' next move.
TEST_P(TypingTest, GivesTheModelIndexThatTheTextSelects)
{
    const TTypingCase& row = GetParam();
    ShowAndSettle();
    for (int tick = 0; tick < 3; ++tick)
        RunTick(Form->Timer1);
    Form->ModelType.setFocus();
    QTest::keyClick(&Form->ModelType, Qt::Key_A, Qt::ControlModifier);

    row.Type(Form->ModelType);

    EXPECT_EQ(Form->ModelType.ItemIndex(), row.Index);
    EXPECT_EQ(Form->ModelIndex(), row.Index);
    EXPECT_EQ(Form->ModelType.currentText().toStdString(), row.Text);
    EXPECT_EQ(Form->ModelType.lineEdit()->selectedText().toStdString(), row.Selected);
    EXPECT_EQ(Form->ModelType.count(), 2);

    const auto expected = Copy();
    expected->Model = row.Index;
    RunTick(Form->Timer1);
    for (int i = 1; i <= BallCount; ++i)
        expected->MoveBall(i);
    EXPECT_TRUE(Form->Balls == expected->Balls);
}

namespace {
std::function<void(QWidget&)> Keys(const char* text)
{
    return [text](QWidget& w) { QTest::keyClicks(&w, text); };
}

std::function<void(QWidget&)> Then(std::function<void(QWidget&)> first, Qt::Key key, int times = 1)
{
    return [first, key, times](QWidget& w) {
        first(w);
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&w, key);
    };
}

std::function<void(QWidget&)> Then(std::function<void(QWidget&)> first, std::function<void(QWidget&)> second)
{
    return [first, second](QWidget& w) {
        first(w);
        second(w);
    };
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Rows, TypingTest,
    ::testing::Values(TTypingCase { "PrefixOfCircular", Keys("Ci"), Circular, "Circular", "rcular" },
        TTypingCase { "PrefixInOtherCase", Keys("mULTI-p"), MultiPhaseShift, "Multi-Phase Shift", "hase Shift" },
        TTypingCase { "WholeItem", Keys("CIRCULAR"), Circular, "Circular", "" },
        TTypingCase { "BackspaceRemovesTheCompletion", Then(Keys("Ci"), Qt::Key_Backspace), NoModel, "Ci", "" },
        TTypingCase { "BackspaceToAPrefixDoesNotComplete", Then(Keys("Cir"), Qt::Key_Backspace, 3), NoModel, "C", "" },
        TTypingCase { "TypingAfterBackspaceCompletes", Then(Then(Keys("Ci"), Qt::Key_Backspace), Keys("r")), Circular,
            "Circular", "cular" },
        TTypingCase {
            "DeleteAtTheStart", Then(Then(Keys("Circular"), Qt::Key_Home), Qt::Key_Delete), NoModel, "ircular", "" },
        TTypingCase { "TextMatchingNothing", Keys("Cx"), NoModel, "Cx", "" },
        TTypingCase { "MatchingNothingAtAll", Keys("Spiral"), NoModel, "Spiral", "" }),
    [](const ::testing::TestParamInfo<TTypingCase>& info) { return std::string(info.param.Name); });

// Catches a pick from the drop-down list that does not select the item, in particular when
// the typed text had left no item selected and Qt still thinks the old item is current.
TEST_F(WindowTest, PickingFromTheListSelectsTheItem)
{
    ShowAndSettle();
    Form->ModelType.setFocus();
    QTest::keyClick(&Form->ModelType, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&Form->ModelType, "Mx");
    ASSERT_EQ(Form->ModelIndex(), NoModel);

    for (const int item : { MultiPhaseShift, Circular, MultiPhaseShift }) {
        SCOPED_TRACE(item);
        Form->ModelType.showPopup();
        QAbstractItemView* list = Form->ModelType.view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        const QRect row = list->visualRect(list->model()->index(item, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        Settle();
        EXPECT_EQ(Form->ModelIndex(), item);
        EXPECT_EQ(Form->ModelType.currentText(), Form->ModelType.itemText(item));
    }
}
