// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>

// Qt draws a frame's lines in its scaled coordinates: at a fractional scale factor (1.25,
// say) the last line on the right and at the bottom falls past the device pixels that the
// widget owns, and is clipped away. This frame draws its panel in device pixels, on the
// outermost ones that the widget covers, so that all four edges show at every scale.
class TBevel : public QFrame {
    Q_OBJECT
public:
    explicit TBevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
