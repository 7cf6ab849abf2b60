// SPDX-License-Identifier: MIT
#include "Unit1.h"

#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>

TForm1* Form1 = nullptr;

namespace {
// The layout is given in pixels at 96 dpi, as in a classic dialog editor.
constexpr int FormFontHeight = 11;
constexpr int ControlFontHeight = 13;
constexpr int SelectorRowHeight = 13;

constexpr const char* LabelCaption = "A field of living fire";
} // namespace

TForm1::TForm1(QWidget* parent)
    : TForm(parent)
{
    setObjectName("Form1");
    setWindowTitle(Form1Caption);
    SetDialogFrame(Form1ClientWidth, Form1ClientHeight);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setFont(FontOrNearest("MS Sans Serif", FormFontHeight));

    Timer1.setObjectName("Timer1");
    Timer1.SetInterval(1);

    BitBtn1.setObjectName("BitBtn1");
    BitBtn1.setGeometry(254, 567, 75, 25);
    BitBtn1.setText("Close");
    BitBtn1.setIcon(CheckGlyph());
    SetDefaultButton(&BitBtn1);

    Label1.setObjectName("Label1");
    Label1.setGeometry(194, 619, 196, 16);
    Label1.setFont(FontOrNearest("Arial", ControlFontHeight, true));
    Label1.setText(LabelCaption);

    Bevel1.setObjectName("Bevel1");
    Bevel1.setGeometry(18, 11, 543, 534);
    Bevel1.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1.setLineWidth(1);

    CheckBox1.setObjectName("CheckBox1");
    CheckBox1.setGeometry(152, 599, 73, 17);
    CheckBox1.setFont(FontOrNearest("Arial", ControlFontHeight));
    CheckBox1.setText("Fire Balls");
    CheckBox1.setChecked(true);

    PaintBox1.setObjectName("PaintBox1");
    PaintBox1.setGeometry(PaintBox1Left, PaintBox1Top, TDrawingSurface::Width, TDrawingSurface::Height);

    ModelType.setObjectName("ModelType");
    ModelType.setGeometry(16, 560, 113, 21);
    ModelType.addItems({ "Multi-Phase Shift", "Circular" });
    ModelType.SetItemHeight(SelectorRowHeight);
    ModelType.SetItemIndex(MultiPhaseShift);

    FitCaptions();

    setTabOrder(&BitBtn1, &CheckBox1);
    setTabOrder(&CheckBox1, &ModelType);
    BitBtn1.setFocus();

    // The canvas is drawn on only once the X server has read the last tick from it.
    connect(&Timer1, &TTimer::Tick, &PaintBox1, &TPaintBox::GetCanvasReady);
    connect(&Timer1, &TTimer::Tick, this, [this] { Timer1Timer(&Timer1); });
    // Connected after the handler, so that each tick's drawing is shown once the tick is done.
    connect(&Timer1, &TTimer::Tick, &PaintBox1, &TPaintBox::Present);
    connect(&BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(&BitBtn1); });
    connect(&PaintBox1, &TPaintBox::Paint, this, [this] { PaintBox1Paint(&PaintBox1); });
    // Attached only now that the box is checked, so that building the window does not run it.
    connect(&CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(&CheckBox1); });

    FormCreate(this);
    // No tick can come before the event loop runs, so FormCreate always runs first.
    Timer1.SetEnabled(true);
}

void TForm1::FitCaptions()
{
    for (int i = 0; i < ModelType.count(); ++i)
        FitText(ModelType, ModelType.itemText(i), ModelType.TextRoom());
    QStyleOptionButton box;
    box.initFrom(&CheckBox1);
    box.text = CheckBox1.text();
    FitText(CheckBox1, CheckBox1.text(),
        CheckBox1.style()->subElementRect(QStyle::SE_CheckBoxContents, &box, &CheckBox1).width());
    FitText(Label1, Label1.text(), Label1.contentsRect().width());
    // The button's text goes beside its glyph, 4 pixels apart, inside its frame and margins.
    const QStyle* style = BitBtn1.style();
    const int margins = 2
        * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &BitBtn1)
            + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &BitBtn1));
    FitText(BitBtn1, BitBtn1.text(), BitBtn1.width() - margins - BitBtn1.iconSize().width() - 4);
}

void TForm1::FormCreate(QObject*)
{
    InitSimulation();
    BallsOn = true;
    ClearPending = true;
}

void TForm1::Timer1Timer(QObject*) { RunTick(ClearPending, BallsOn); }

void TForm1::BitBtn1Click(QObject*) { close(); }

void TForm1::CheckBox1Click(QObject*)
{
    if (CheckBox1.isChecked()) {
        BallsOn = true;
        LaunchBalls();
    } else {
        BallsOn = false;
    }
}

void TForm1::PaintBox1Paint(QObject*) { RunRepaint(); }
