#pragma once

#include <QString>

class QAbstractItemView;

// Rows of any item view whose model takes new rows (a list widget, the program's list
// view, a standard item model): one row an item, column 0 its text.
namespace ItemViewRows {

// The selected row that has the focus, else the first selected row; -1 for none.
int selectedRow(const QAbstractItemView &view);

// Appends a row with the text; the new row's number, or -1 when the model takes none.
int appendRow(QAbstractItemView &view, const QString &text);

} // namespace ItemViewRows
