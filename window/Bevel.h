// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>

// A sunken frame drawn in device pixels, so that all four of its edges show at every scale.
class TBevel : public QFrame {
    Q_OBJECT
public:
    explicit TBevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
