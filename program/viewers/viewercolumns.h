#pragma once

#include "program/ui/listview.h"

#include <QList>
#include <QString>

// The archive viewer's twelve entry columns in their collection order, the same columns
// in the same order as the options dialog's default-column list.
namespace ViewerColumns {

struct Column
{
    QString caption;
    // Design width in twips.
    int width;
    ListView::ColumnAlignment cells;
    // MListView's sort type.
    int sortKind;
    // MListView's header justification while the window loads.
    int headerAlignment;
};

const QList<Column> &columns();

// The column of that caption, or nullptr: such a caption gets no sort and no alignment.
const Column *byCaption(const QString &caption);

} // namespace ViewerColumns
