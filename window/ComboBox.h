// SPDX-License-Identifier: MIT
#pragma once

#include <QComboBox>
#include <QString>

// An editable combo box whose index follows the typing: the beginning of an item's text, in
// any case, selects it and is completed; a deletion or other text selects none, kept as typed.
class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr);

    /// The selected item, or -1 when the text selects none.
    int ItemIndex() const { return Index; }
    /// Selects item `index` and shows its text; -1 selects none and clears the text.
    void SetItemIndex(int index);
    /// Makes every row of the drop-down list this many pixels high.
    void SetItemHeight(int pixels);
    /// The width that the box's text field gives its text, in pixels.
    int TextRoom() const;

protected:
    /// Tells deleting keys from typing ones, and leaves Enter to the window (typed text
    /// never becomes an item).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void TextEdited(const QString& text);
    void Picked(int index);

    int Index { -1 };
    bool InKeyPress { false };
    bool DeletingKey { false };
    QString PreviousText;
};
