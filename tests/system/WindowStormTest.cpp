// SPDX-License-Identifier: MIT
// The real main window under a storm of random input: clicks, Space on the check box,
// keys and Unicode text typed into the selector, Backspace and Delete, repaints of random
// rectangles, all interleaved with ticks, and Enter only at the end.

#include "FireHarness.h"
#include "Unit1.h"
#include "WindowFixture.h"
#include "SeededRandom.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPoint>
#include <QRect>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {
constexpr int StormEvents = 2500;

// Text typed into the selector: beginnings of both items in any case, text that begins
// neither, and Unicode beyond Latin-1, including characters outside the Basic Multilingual
// Plane (two UTF-16 units each) and a combining accent.
const QStringList Typed = {
    "M",
    "m",
    "Mu",
    "mULTI-p",
    "Multi-Phase Shift",
    "C",
    "c",
    "Ci",
    "cIRC",
    "Circular",
    "CIRCULAR",
    "x",
    " ",
    "-",
    "Spiral",
    "0",
    "é",
    "Ö",
    "ß",
    "Ω",
    "Ж",
    "火",
    "炎",
    "🔥",
    "🔥🔥",
    "e\u0301",
    "Ci🔥",
    "\u200b",
    "ﬁ",
};

// Storm k runs seed ARDELUME_STORM_SEED + k, or a fixed seed + k by default.
std::uint64_t StormSeed(int k)
{
    const char* text = std::getenv("ARDELUME_STORM_SEED");
    return (text ? std::strtoull(text, nullptr, 0) : 0xA5D31u) + static_cast<std::uint64_t>(k);
}

class WindowStorm : public WindowTest, public ::testing::WithParamInterface<int> {
protected:
    TSeededRandom Rng;
    int Expected { MultiPhaseShift };
    bool ExpectedBallsOn { true };
    int Ticks { 0 };
    int Edits { 0 };
    int Selected[3] {}; // edits that left NoModel, MultiPhaseShift, Circular selected

    QLineEdit& Edit() { return *Form->ModelType.lineEdit(); }

    // The item that text typed so far selects: the first whose text begins with it, in any
    // case; none for empty text or text that begins no item.
    int SelectedBy(const QString& text) const
    {
        if (text.isEmpty())
            return NoModel;
        for (int i = 0; i < Form->ModelType.count(); ++i)
            if (Form->ModelType.itemText(i).startsWith(text, Qt::CaseInsensitive))
                return i;
        return NoModel;
    }

    // Sends one key (or text) to the selector. The line edit reports each edit it makes
    // with the text as edited, before any completion; that text and the key decide the index.
    void KeyIntoSelector(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QSignalSpy edits(&Edit(), &QLineEdit::textEdited);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&Form->ModelType, &press);
        QApplication::sendEvent(&Form->ModelType, &release);
        if (edits.isEmpty())
            return;
        const bool deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
        Expected = deleting ? NoModel : SelectedBy(edits.last().at(0).toString());
        ++Edits;
        ++Selected[Expected + 1];
    }

    void Tick()
    {
        TBalls before = Form->Balls;
        RunTick(Form->Timer1);
        ++Ticks;
        ASSERT_FALSE(Form->ClearPending);
        for (int i = 1; i <= BallCount; ++i) {
            const TBall& b = Form->Balls[i];
            if (ExpectedBallsOn)
                ASSERT_EQ(b.Angle, before[i].Angle + b.AngleStep) << "ball " << i << " did not move one step";
            else
                ASSERT_TRUE(b == before[i]) << "ball " << i << " moved with the balls off";
        }
    }

    QPoint RandomPointIn(const QWidget& w) { return { Rng.Below(w.width()), Rng.Below(w.height()) }; }

    QRect RandomRectIn(const QWidget& w)
    {
        const int left = Rng.Below(w.width());
        const int top = Rng.Below(w.height());
        return { left, top, 1 + Rng.Below(w.width() - left), 1 + Rng.Below(w.height() - top) };
    }

    // One random input event; returns its name for the trace.
    const char* RandomEvent()
    {
        QCheckBox& box = Form->CheckBox1;
        const int r = Rng.Below(100);
        if (r < 35) {
            Tick();
            return "tick";
        }
        if (r < 39) {
            QStyleOptionButton option;
            option.initFrom(&box);
            option.text = box.text();
            const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
            QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, indicator.center());
            ExpectedBallsOn = !ExpectedBallsOn;
            return "click on the check box's indicator";
        }
        if (r < 42) {
            // Whether a click beside the caption toggles depends on the style; the box says,
            // and BallsOn must follow it either way.
            QSignalSpy toggles(&box, &QCheckBox::toggled);
            QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, RandomPointIn(box));
            ExpectedBallsOn = toggles.size() % 2 ? !ExpectedBallsOn : ExpectedBallsOn;
            return "click somewhere on the check box";
        }
        if (r < 48) {
            box.setFocus();
            QTest::keyClick(&box, Qt::Key_Space);
            ExpectedBallsOn = !ExpectedBallsOn;
            return "Space on the check box";
        }
        if (r < 66) {
            Form->ModelType.setFocus();
            // Often over the whole text, so that the text does not only ever grow longer.
            if (Rng.Below(5) < 2)
                KeyIntoSelector(Qt::Key_A, QString(), Qt::ControlModifier);
            KeyIntoSelector(Qt::Key_unknown, Typed[Rng.Below(static_cast<int>(Typed.size()))]);
            return "text typed into the selector";
        }
        if (r < 74) {
            Form->ModelType.setFocus();
            KeyIntoSelector(Qt::Key_Backspace, QString());
            return "Backspace";
        }
        if (r < 78) {
            Form->ModelType.setFocus();
            KeyIntoSelector(Qt::Key_Delete, QString());
            return "Delete";
        }
        if (r < 82) {
            static constexpr Qt::Key Moves[] = { Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right };
            Form->ModelType.setFocus();
            KeyIntoSelector(Moves[Rng.Below(4)], QString(), Rng.Below(3) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
            return "cursor key in the selector";
        }
        if (r < 84) {
            Form->ModelType.setFocus();
            KeyIntoSelector(Qt::Key_A, QString(), Qt::ControlModifier);
            return "Ctrl+A in the selector";
        }
        if (r < 86) {
            QTest::mouseClick(&Edit(), Qt::LeftButton, Qt::NoModifier, RandomPointIn(Edit()));
            return "click into the selector's text";
        }
        if (r < 90) {
            QWidget* const others[] = { &Form->PaintBox1, &Form->Label1, &Form->Bevel1, Form.get() };
            QWidget& target = *others[Rng.Below(4)];
            QTest::mouseClick(&target, Qt::LeftButton, Qt::NoModifier, RandomPointIn(target));
            return "click elsewhere";
        }
        if (r < 95) {
            Form->PaintBox1.repaint(RandomRectIn(Form->PaintBox1));
            return "repaint of a part";
        }
        if (r < 98) {
            Form->PaintBox1.update(RandomRectIn(Form->PaintBox1));
            Form->PaintBox1.update(RandomRectIn(Form->PaintBox1));
            Settle();
            return "two updates, then the paint";
        }
        Form->repaint();
        return "repaint of the whole window";
    }

    // The window's state against what the events said, and the fire's invariants.
    void ExpectStateMatches(int event, const char* what)
    {
        SCOPED_TRACE(::testing::Message() << "event " << event << ": " << what);
        ASSERT_EQ(Form->CheckBox1.isChecked(), ExpectedBallsOn);
        ASSERT_EQ(Form->BallsOn, ExpectedBallsOn);
        ASSERT_EQ(Form->ModelIndex(), Expected) << "text \"" << Edit().text().toStdString() << "\"";
        if (Expected != NoModel) {
            ASSERT_EQ(Edit().text(), Form->ModelType.itemText(Expected));
        }
        ASSERT_EQ(Form->ModelType.count(), 2);
        ASSERT_TRUE(Form->isVisible());
        ASSERT_EQ(InvariantBreach(*Form, Canvas()), "");
    }
};

// Catches whatever a long random mix of input does that short scripted cases do not: a
// crash or sanitizer report in the handlers, a check box and BallsOn that drift apart, a
// selector index that stops following the text (after Unicode text, cursor moves or
// deletions in the middle), an item added by typing, a repaint that leaves heat or
// colours out of range, and Enter not closing the window after all that.
TEST_P(WindowStorm, KeepsTheStateTheEventsSay)
{
    const std::uint64_t seed = StormSeed(GetParam());
    Rng = TSeededRandom { seed };
    std::cout << "storm seed " << seed << "; ARDELUME_STORM_SEED=" << seed
              << " replays it as storm 0 (--gtest_filter='*WindowStorm*/0')\n";
    SCOPED_TRACE(::testing::Message() << "storm seed " << seed);
    ShowAndSettle();
    Expected = Form->ModelIndex();
    ASSERT_EQ(Expected, MultiPhaseShift);

    for (int event = 0; event < StormEvents; ++event) {
        const char* what = RandomEvent();
        ASSERT_FALSE(HasFatalFailure()) << "event " << event << ": " << what;
        ExpectStateMatches(event, what);
        if (HasFatalFailure())
            return;
    }
    std::cout << "storm: " << StormEvents << " events, " << Ticks << " of them ticks; " << Edits
              << " edits of the selector's text, leaving no item selected " << Selected[0] << " times, item 0 "
              << Selected[1] << " times, item 1 " << Selected[2] << " times\n";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(Form->isVisible()) << "Enter did not close the window";
}

INSTANTIATE_TEST_SUITE_P(Seeds, WindowStorm, ::testing::Range(0, 4));
} // namespace
