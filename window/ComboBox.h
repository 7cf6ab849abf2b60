#pragma once

#include <QComboBox>
#include <QString>

// An editable QComboBox leaves its current index alone while text is typed, and clears the
// text when the index is set to -1. The window's selector needs the index to follow the
// typing, so this box keeps an index of its own: typing the beginning of an item's text
// (in any case) selects that item at once and completes the text with the rest selected;
// deleting, or typing text that begins no item, leaves no item selected and the text as
// typed; picking from the list selects. It never adds items, and it leaves Enter to the window.
class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr);

    /// The selected item, or -1 when the text selects none.
    int ItemIndex() const { return Index; }
    /// Selects item `index` and shows its text; -1 selects none and clears the text.
    void SetItemIndex(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void TextEdited(const QString& text);
    void Picked(int index);

    int Index { -1 };
    bool InKeyPress { false };
    bool DeletingKey { false };
    QString PreviousText;
};
