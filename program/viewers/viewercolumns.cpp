/*
 * Keeps the viewer's columns in one table, built on the first call of columns(); byCaption()
 * searches that same table and points into it.
 */
#include "program/viewers/viewercolumns.h"

#include "program/ui/mlistview.h"

namespace ViewerColumns {

const QList<Column> &columns()
{
    using namespace MListView;
    constexpr auto Left = ListView::lvwColumnLeft;
    constexpr auto Right = ListView::lvwColumnRight;
    constexpr auto Centre = ListView::lvwColumnCenter;
    // Static, so the pointers byCaption() gives out stay valid after it returns. Cells and header
    // are aligned separately: Attributes has centred cells under a left-aligned header.
    static const QList<Column> table{
        {QStringLiteral("Name"), 2646, Left, SortText, HDF_LEFT},
        {QStringLiteral("Comment"), 2469, Left, SortText, HDF_LEFT},
        {QStringLiteral("Size"), 1323, Right, SortNumbers, HDF_RIGHT},
        {QStringLiteral("Packed"), 1323, Right, SortNumbers, HDF_RIGHT},
        {QStringLiteral("Attributes"), 1429, Centre, SortText, HDF_LEFT},
        {QStringLiteral("CRC"), 1984, Right, SortText, HDF_RIGHT},
        {QStringLiteral("Last Modified"), 3175, Centre, SortDates, HDF_CENTER},
        {QStringLiteral("Last Accessed"), 3175, Centre, SortDates, HDF_CENTER},
        {QStringLiteral("Created"), 3175, Centre, SortDates, HDF_CENTER},
        {QStringLiteral("Path"), 2646, Left, SortText, HDF_LEFT},
        {QStringLiteral("Method"), 1323, Right, SortText, HDF_CENTER},
        {QStringLiteral("Encrypted"), 1852, Centre, SortText, HDF_CENTER},
    };
    return table;
}

const Column *byCaption(const QString &caption)
{
    // The match is exact, case included: "Size" is found, "size" is not. The first match wins, so
    // captions must stay unique.
    for (const Column &column : columns())
        if (column.caption == caption)
            return &column;
    return nullptr;
}

} // namespace ViewerColumns
