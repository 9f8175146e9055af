/*
 * Runs a single-selection list whose input can be watched and changed from outside. Key presses go
 * first to keyDown and then to keyPress, which pass their values by reference, and the list gets
 * new events built from what the handlers left, so these signals need direct connections. Key
 * presses and mouse input run inside asUserInput, which compares the selected row before and
 * after; a selection made through selectRow alone is not reported.
 */
#include "listbox/innerlistbox.h"

#include "platform/ole/controlinput.h"

#include <QKeyEvent>
#include <QScrollBar>

InnerListBox::InnerListBox(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("ListBox"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setFrameShape(QFrame::NoFrame);
    setResizeMode(QListView::Adjust);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    // The scroll bar has moved by the time a triggered action reaches the queue.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &InnerListBox::scrolled,
            Qt::QueuedConnection);
}

int InnerListBox::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void InnerListBox::selectRow(int row)
{
    if (row >= 0 && row < count()) {
        setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    } else {
        // clearSelection leaves the current item in place, so the current index is reset
        // separately.
        clearSelection();
        setCurrentIndex(QModelIndex());
    }
}

// The signal goes out after the handler returns, and only when the row differs: a click on the row
// already selected reports nothing.
template<typename Handler>
void InnerListBox::asUserInput(Handler handler)
{
    const int before = selectedRow();
    handler();
    if (selectedRow() != before)
        emit userSelectionChanged();
}

// A key the list ignores (Enter, Escape) stays unaccepted, so the window it sits on can
// act on it; a key that a handler swallowed counts as handled.
void InnerListBox::keyPressEvent(QKeyEvent *event)
{
    bool handled = false;
    short keyCode = ControlInput::keyCode(event->key());
    if (keyCode != 0) {
        short shift = ControlInput::shiftState(event->modifiers());
        emit keyDown(keyCode, shift);
        if (keyCode == 0)
            return event->accept();
        // This event carries no text, so the list acts on navigation keys here and leaves
        // type-ahead search to the character event below. Swallowing the key in keyDown returns
        // earlier and so suppresses keyPress too.
        QKeyEvent key(QEvent::KeyPress, ControlInput::qtKey(keyCode), event->modifiers());
        asUserInput([&] { QListWidget::keyPressEvent(&key); });
        handled = key.isAccepted();
    }
    if (!event->text().isEmpty()) {
        short keyAscii = short(event->text().at(0).unicode());
        emit keyPress(keyAscii);
        if (keyAscii == 0) {
            handled = true;
        } else if (QChar(ushort(keyAscii)).isPrint()) {
            // Key_unknown keeps the list from acting on the key a second time; only the character
            // counts. Control characters such as Enter's carriage return are announced by keyPress
            // but not passed on.
            QKeyEvent character(QEvent::KeyPress, Qt::Key_unknown, event->modifiers(), QString(QChar(ushort(keyAscii))));
            asUserInput([&] { QListWidget::keyPressEvent(&character); });
            handled = handled || character.isAccepted();
        }
    }
    event->setAccepted(handled);
}

void InnerListBox::keyReleaseEvent(QKeyEvent *event)
{
    short keyCode = ControlInput::keyCode(event->key());
    if (keyCode == 0)
        return event->ignore();
    short shift = ControlInput::shiftState(event->modifiers());
    emit keyUp(keyCode, shift);
    if (keyCode == 0)
        return event->accept();
    QKeyEvent key(QEvent::KeyRelease, ControlInput::qtKey(keyCode), event->modifiers());
    QListWidget::keyReleaseEvent(&key);
    event->setAccepted(key.isAccepted());
}

void InnerListBox::mousePressEvent(QMouseEvent *event)
{
    asUserInput([&] { QListWidget::mousePressEvent(event); });
}

void InnerListBox::mouseMoveEvent(QMouseEvent *event)
{
    asUserInput([&] { QListWidget::mouseMoveEvent(event); });
}

void InnerListBox::mouseReleaseEvent(QMouseEvent *event)
{
    asUserInput([&] { QListWidget::mouseReleaseEvent(event); });
    if (event->button() == Qt::RightButton)
        emit rightButtonReleased();
}
