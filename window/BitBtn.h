// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QPushButton>

// Qt's styles fold a button's keyboard focus into the frame they draw around the default
// button, so that a default button looks the same with and without the focus; this button
// shows its focus as a classic dialog does, with a dotted rectangle inside its frame. Qt's
// default button also takes Enter held with Ctrl, Shift or Alt for a click; only plain Enter
// activates this one.
class TBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

/// The OK check mark that the Close button carries, at 16 pixels and at twice that.
QIcon CheckGlyph();
