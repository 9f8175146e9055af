/*
 * Finds widgets by objectName and hides their Qt classes behind one set of value functions.
 * Searches run from controls() through find() to require(), which turns a missing name into an
 * exception. The value functions then try the widget classes they support and raise a
 * ComponentError for another kind. The list functions work on the view's model, so they serve
 * widgets with built-in items and views with a separate model alike. No state is kept: each search
 * walks the window's current children again.
 */
#include "program/store/namedcontrols.h"

#include "platform/controls/itemviewrows.h"
#include "platform/ole/componenterror.h"
#include "program/store/optionpage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace NamedControls {

namespace {

const QString source = QStringLiteral("NamedControls");

// The numbers the classic control collections raise.
constexpr long ControlNotFound = 730;
constexpr long NotSupported = 438;

// Gives the model as a reference, so callers need no null test; a view that has no model yet
// raises the same error as a control of the wrong kind.
QAbstractItemModel &modelOf(const QWidget &list)
{
    QAbstractItemModel *model = as<QAbstractItemView>(list).model();
    if (!model)
        raiseUnsupported(list);
    return *model;
}

// Walks depth first and puts a parent ahead of its children: a frame holding a box, followed by a
// label, gives frame, box, label. This order decides which control find() returns when two share a
// name.
void collect(const QWidget &parent, QList<QWidget *> &found)
{
    for (QObject *child : parent.children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Children that are not widgets, such as layouts, are passed over, and so are dialogs
        // owned by the window, together with their contents.
        if (!widget || widget->isWindow())
            continue;
        found.append(widget);
        // The option page itself has been added above; only its contents are left out, so names
        // used inside a page cannot be mistaken for the window's.
        if (!qobject_cast<OptionPage *>(widget))
            collect(*widget, found);
    }
}
} // namespace

void raiseUnsupported(const QWidget &control)
{
    throw ComponentError(NotSupported,
                         QStringLiteral("Object doesn't support this property or method (") + control.objectName()
                             + u')',
                         source);
}

void raiseNotFound(const QString &name)
{
    throw ComponentError(ControlNotFound, QStringLiteral("Control '") + name + QStringLiteral("' not found"), source);
}

QString arrayMemberName(const QString &name, int index)
{
    return name + u'_' + QString::number(index);
}

QList<QWidget *> controls(const QWidget *form)
{
    // A null form gives an empty list, so find() returns nullptr for it and require() raises "not
    // found".
    QList<QWidget *> found;
    if (form)
        collect(*form, found);
    return found;
}

QWidget *find(const QWidget *form, const QString &name)
{
    const auto children = controls(form);
    for (QWidget *child : children) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

QWidget &require(const QWidget *form, const QString &name)
{
    if (QWidget *control = find(form, name))
        return *control;
    // No return is needed after this: raiseNotFound is declared noreturn and leaves by its
    // exception.
    raiseNotFound(name);
}

QString text(const QWidget &control)
{
    if (auto *line = qobject_cast<const QLineEdit *>(&control))
        return line->text();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(&control))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<const QTextEdit *>(&control))
        return rich->toPlainText();
    if (auto *combo = qobject_cast<const QComboBox *>(&control))
        return combo->currentText();
    if (auto *label = qobject_cast<const QLabel *>(&control))
        return label->text();
    raiseUnsupported(control);
}

void setText(QWidget &control, const QString &value)
{
    // Narrower than text(): a drop-down list that is not editable can be read but not written
    // here, and falls through to the error. Its entry is chosen with selectListText instead.
    if (auto *line = qobject_cast<QLineEdit *>(&control))
        line->setText(value);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(&control))
        plain->setPlainText(value);
    else if (auto *rich = qobject_cast<QTextEdit *>(&control))
        rich->setPlainText(value);
    else if (auto *combo = qobject_cast<QComboBox *>(&control); combo && combo->isEditable())
        combo->setEditText(value);
    else if (auto *label = qobject_cast<QLabel *>(&control)) {
        // The texts given here hold names and paths: shown as they are, never as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(value);
    } else {
        raiseUnsupported(control);
    }
}

int checkValue(const QWidget &control)
{
    // Check boxes are handled first because isChecked() is also true for a greyed box, which would
    // then read as 1 instead of 2.
    if (auto *box = qobject_cast<const QCheckBox *>(&control))
        return box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0;
    return as<QAbstractButton>(control).isChecked() ? 1 : 0;
}

void setCheckValue(QWidget &control, int value)
{
    if (value < 0 || value > 2)
        return;
    if (auto *box = qobject_cast<QCheckBox *>(&control)) {
        box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        return;
    }
    // Other buttons have no greyed state: a 2 set here selects the button and reads back as 1.
    as<QAbstractButton>(control).setChecked(value != 0);
}

bool optionValue(const QWidget &control)
{
    return as<QAbstractButton>(control).isChecked();
}

void selectOption(QWidget &control)
{
    as<QAbstractButton>(control).setChecked(true);
}

int listIndex(const QWidget &control)
{
    return as<QComboBox>(control).currentIndex();
}

bool setListIndex(QWidget &control, int index)
{
    auto &combo = as<QComboBox>(control);
    // With three entries, 0 to 2 are accepted. The test also stops -1, which setCurrentIndex would
    // take as a request to clear the selection.
    if (index < 0 || index >= combo.count())
        return false;
    combo.setCurrentIndex(index);
    return true;
}

bool selectListText(QWidget &control, const QString &value)
{
    auto &combo = as<QComboBox>(control);
    // MatchFixedString alone ignores case, so the second flag is needed to keep "daily" from
    // selecting "Daily". A text not found gives -1, which setListIndex refuses, leaving the
    // selection alone.
    return setListIndex(combo, combo.findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

int itemCount(const QWidget &list)
{
    return modelOf(list).rowCount();
}

QString itemText(const QWidget &list, int row, int column)
{
    const QAbstractItemModel &model = modelOf(list);
    return model.index(row, column).data(Qt::DisplayRole).toString();
}

int findItem(const QWidget &list, const QString &value)
{
    // The comparison is exact and respects case, unlike the search for control names; of several
    // equal items the topmost is returned.
    const int count = itemCount(list);
    for (int row = 0; row < count; ++row) {
        if (itemText(list, row) == value)
            return row;
    }
    return -1;
}

int selectedItem(const QWidget &list)
{
    return ItemViewRows::selectedRow(as<QAbstractItemView>(list));
}

void selectItem(QWidget &list, int row)
{
    auto &view = as<QAbstractItemView>(list);
    const QModelIndex index = modelOf(list).index(row, 0);
    // Moves the current row along with the selection and replaces what was selected before. A row
    // outside the list gives an invalid index, and the old selection stays. The selection model
    // exists here, since modelOf has already raised for a view without a model.
    if (index.isValid())
        view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void clearItems(QWidget &list)
{
    QAbstractItemModel &model = modelOf(list);
    // Removing the rows, rather than resetting the model, leaves the columns and their headings in
    // place.
    model.removeRows(0, model.rowCount());
}

void addItem(QWidget &list, const QString &value, const QColor &colour)
{
    // Fetched before the row is added, so a view without a model raises before anything changes.
    QAbstractItemModel &model = modelOf(list);
    const int row = ItemViewRows::appendRow(as<QAbstractItemView>(list), value);
    if (row < 0)
        raiseUnsupported(list);
    // The default colour is invalid, which leaves the item in the view's normal text colour.
    if (colour.isValid())
        model.setData(model.index(row, 0), colour, Qt::ForegroundRole);
}

void scrollToItem(QWidget &list, int row)
{
    auto &view = as<QAbstractItemView>(list);
    // Only the visible part of the list moves; the selection and the current row stay as they are.
    view.scrollTo(modelOf(list).index(row, 0));
}

} // namespace NamedControls
