// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QPushButton>

// A push button that shows its keyboard focus as a dotted rectangle inside its frame, as the
// default button too, and that plain Enter alone activates.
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
