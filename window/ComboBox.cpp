// SPDX-License-Identifier: MIT
#include "ComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

namespace {
/// Draws the list's rows as usual, at a fixed height.
class TFixedRowHeight final : public QStyledItemDelegate {
public:
    TFixedRowHeight(int height, QObject* parent)
        : QStyledItemDelegate(parent)
        , Height(height)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return { QStyledItemDelegate::sizeHint(option, index).width(), Height };
    }

private:
    int Height { 0 };
};
} // namespace

TComboBox::TComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt's own inline completion would fight ours and never moves the index.
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::TextEdited);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) { PreviousText = text; });
    // Picking from the list, the arrow keys and the wheel all come through here.
    connect(this, &QComboBox::activated, this, &TComboBox::Picked);
}

int TComboBox::TextRoom() const
{
    // The line edit fills the style's edit field and keeps a margin of 2 pixels each side.
    constexpr int LineEditMargin = 2;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width()
        - 2 * LineEditMargin;
}

void TComboBox::SetItemIndex(int index)
{
    if (index < 0 || index >= count()) {
        Index = -1;
        setEditText(QString());
        return;
    }
    Index = index;
    setCurrentIndex(index);
    setEditText(itemText(index));
    // Show the text from its beginning, as a selector that has not been typed into does.
    lineEdit()->setCursorPosition(0);
}

void TComboBox::SetItemHeight(int pixels) { setItemDelegate(new TFixedRowHeight(pixels, this)); }

void TComboBox::Picked(int index)
{
    Index = index;
    if (currentText() != itemText(index))
        setEditText(itemText(index));
    lineEdit()->setCursorPosition(0);
}

void TComboBox::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the window, whose default button it activates.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    InKeyPress = true;
    DeletingKey = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
        || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::DeleteStartOfWord)
        || event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteEndOfLine)
        || event->matches(QKeySequence::DeleteCompleteLine);
    QComboBox::keyPressEvent(event);
    InKeyPress = false;
    DeletingKey = false;
}

void TComboBox::TextEdited(const QString& text)
{
    // A completed item shows its rest selected, and the next key typed usually replaces it,
    // so only the key itself tells typing from deleting. Edits without a key (the context
    // menu's Cut or Delete) are deletions when they shorten the text.
    const bool deleting = InKeyPress ? DeletingKey : text.size() < PreviousText.size();
    PreviousText = text;
    if (!deleting && !text.isEmpty()) {
        for (int i = 0; i < count(); ++i) {
            const QString item = itemText(i);
            if (item.startsWith(text, Qt::CaseInsensitive)) {
                Index = i;
                setCurrentIndex(i);
                lineEdit()->setText(item);
                lineEdit()->setSelection(static_cast<int>(text.size()), static_cast<int>(item.size() - text.size()));
                return;
            }
        }
    }
    // Qt's own index is left as it was: moving it to -1 would clear the typed text.
    Index = -1;
}
