#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// A window's controls reached by their names (objectName) and their values read and set
// whatever Qt widget stands for the control: text boxes (QLineEdit, QPlainTextEdit,
// QTextEdit), check boxes and option buttons (QAbstractButton), drop-down lists
// (QComboBox), labels (QLabel, their caption) and list views (any QAbstractItemView, one row an item, column 0 its text).
// A control of a kind that cannot take the value asked is an unexpected error.
// Member k of a control array (`chkDays(3)`) is the control named with the array's name,
// "_" and k ("chkDays_3").
namespace NamedControls {

// The window's controls, as its control collection holds them: every widget inside it,
// those inside frames included, in the order of creation; not the controls inside an
// option page (they are the page's own) nor those of another window it owns.
QList<QWidget *> controls(const QWidget *form);

// The control of that name on the window, names compared without regard to case as a
// window's control collection does; nullptr when there is none.
QWidget *find(const QWidget *form, const QString &name);
// As find; a missing control is an unexpected error.
QWidget &require(const QWidget *form, const QString &name);

QString arrayMemberName(const QString &name, int index);

// A control that cannot do what is asked of it, and a name no control carries: both are
// unexpected errors (ComponentError).
[[noreturn]] void raiseUnsupported(const QWidget &control);
[[noreturn]] void raiseNotFound(const QString &name);

// The control as the kind of widget the caller needs; another kind is an unexpected error.
template<class Control>
Control &as(QWidget &control)
{
    if (auto *typed = qobject_cast<Control *>(&control))
        return *typed;
    raiseUnsupported(control);
}

template<class Control>
const Control &as(const QWidget &control)
{
    return as<Control>(const_cast<QWidget &>(control));
}

// As require, for a control of a given kind, or for member index of a control array.
template<class Control>
Control &require(const QWidget *form, const QString &name)
{
    return as<Control>(require(form, name));
}

template<class Control>
Control &require(const QWidget *form, const QString &name, int index)
{
    return require<Control>(form, arrayMemberName(name, index));
}

QString text(const QWidget &control);
void setText(QWidget &control, const QString &text);

// A check box's value: 0 cleared, 1 ticked, 2 greyed.
int checkValue(const QWidget &control);
// Values other than 0, 1 and 2 leave the box as it is.
void setCheckValue(QWidget &control, int value);

// An option button: whether it is selected; selecting it clears its group's others.
bool optionValue(const QWidget &control);
void selectOption(QWidget &control);

// A drop-down list's selected index, -1 for none.
int listIndex(const QWidget &control);
// Selects an entry by index or by text; false (and nothing changes) when it has none.
bool setListIndex(QWidget &control, int index);
bool selectListText(QWidget &control, const QString &text);

// A list view's items.
int itemCount(const QWidget &list);
QString itemText(const QWidget &list, int row, int column = 0);
// The first row whose text (column 0) equals text exactly; -1 when none.
int findItem(const QWidget &list, const QString &text);
// The selected row, -1 when none.
int selectedItem(const QWidget &list);
void selectItem(QWidget &list, int row);
void clearItems(QWidget &list);
// Adds an item at the end; a valid colour becomes its text colour.
void addItem(QWidget &list, const QString &text, const QColor &colour = {});
void scrollToItem(QWidget &list, int row);

} // namespace NamedControls
