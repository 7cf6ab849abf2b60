// SPDX-License-Identifier: MIT
#pragma once

#include "Bevel.h"
#include "BitBtn.h"
#include "ComboBox.h"
#include "FireModel.h"
#include "Form.h"
#include "Form1Geometry.h"
#include "PaintBox.h"
#include "Timer.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QObject>

/// The main window. It holds the fire's whole state (Palette, Heat and Balls from the model,
/// then BallsOn and ClearPending) and drives the fire from its handlers.
class TForm1 final : public TForm, public TFireModel {
    Q_OBJECT
public:
    /// The balls move and stamp on each tick.
    bool BallsOn { false };
    /// The next tick fills the drawing area black before its pass.
    bool ClearPending { false };

    TTimer Timer1 { this };
    TBitBtn BitBtn1 { this };
    QLabel Label1 { this };
    TBevel Bevel1 { this };
    QCheckBox CheckBox1 { this };
    TPaintBox PaintBox1 { this };
    TComboBox ModelType { this };

    /// Builds the window with its controls, then runs FormCreate.
    explicit TForm1(QWidget* parent = nullptr);

    /// Starts the fire: field, palette and balls, with the balls on and a clear to come.
    void FormCreate(QObject* Sender);
    /// One tick: the first one clears the drawing area, then one pass, then every ball moves.
    void Timer1Timer(QObject* Sender);
    /// Closes the window, which ends the program.
    void BitBtn1Click(QObject* Sender);
    /// Turns the balls on (relaunching them) or off, as the check box now says.
    void CheckBox1Click(QObject* Sender);
    /// Repaints the drawing area: clears the part to repaint and runs one extra pass.
    void PaintBox1Paint(QObject* Sender);

    /// Narrows the font of each control whose caption is wider than the room it has, as the
    /// font standing in for the layout's may be.
    void FitCaptions();

    /// PaintBox1's canvas.
    TDrawingSurface& DrawingSurface() override { return PaintBox1.Canvas(); }
    /// ModelType's selected item, read afresh every time.
    int ModelIndex() const override { return ModelType.ItemIndex(); }
};

/// The program's one window, while it exists.
extern TForm1* Form1;
