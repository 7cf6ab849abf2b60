// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>
#include <QFont>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

// A main window that behaves as a dialog: a dialog frame, Enter for the default button from
// any control, a first place on the screen's free area, and an end when its X window is gone.
class TForm : public QWidget, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    /// Gives the window a dialog frame: a fixed client size, a close box, and no minimise or
    /// maximise button.
    void SetDialogFrame(int clientWidth, int clientHeight);
    /// Makes `button` the one that Enter activates; it is drawn as the default button.
    void SetDefaultButton(QPushButton* button);
    QPushButton* DefaultButton() const { return Default; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QPushButton> Default;
    bool Centred { false };
};

/// A font of `family` at `pixelHeight` pixels, or where `family` is not installed the
/// installed font whose widths come closest to it, or at least a sans font, at that height.
QFont FontOrNearest(const QString& family, int pixelHeight, bool bold = false);

/// The narrowest a font is made to fit a caption, in percent of its own width.
inline constexpr int MinimumStretch = 75;

/// Narrows `control`'s font, where `text` is wider in it than `room` pixels, until the text
/// fits (or the font is MinimumStretch wide): the font that stands in for the layout's may
/// be wider than the layout's own.
void FitText(QWidget& control, const QString& text, int room);
