#include "program/viewers/listedentriesmodel.h"

#include "program/ui/listrows.h"
#include "program/viewers/listedentries.h"
#include "program/viewers/modzipmanager.h"
#include "program/viewers/viewercolumns.h"

#include <numeric>

ListedEntriesModel::ListedEntriesModel(const ListedEntries &entries, QObject *parent)
    : QAbstractTableModel(parent)
    , m_entries(entries)
{
}

int ListedEntriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ListedEntriesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ViewerColumns::columns().size());
}

QVariant ListedEntriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_entries.text(entry(index.row()), index.column());
    case Qt::TextAlignmentRole:
        return headerData(index.column(), Qt::Horizontal, role);
    case modZipManager::EntryIndexRole:
        return index.column() == 0 ? QVariant(m_entries.index(entry(index.row()))) : QVariant();
    default:
        return {};
    }
}

QVariant ListedEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QList<ViewerColumns::Column> &columns = ViewerColumns::columns();
    if (orientation != Qt::Horizontal || section < 0 || section >= columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns[section].caption;
    if (role == Qt::TextAlignmentRole)
        return int(ListView::qtAlignment(columns[section].cells));
    return {};
}

void ListedEntriesModel::showAll()
{
    beginResetModel();
    m_rows.resize(size_t(m_entries.count()));
    std::iota(m_rows.begin(), m_rows.end(), 0u);
    endResetModel();
}

void ListedEntriesModel::clear()
{
    beginResetModel();
    m_rows = {};
    endResetModel();
}

std::vector<int> ListedEntriesModel::rowsInOrder() const
{
    std::vector<int> rows(m_rows.size());
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

void ListedEntriesModel::sortByNumber(int column, bool descending)
{
    std::vector<int> order = rowsInOrder();
    ListRows::sortByNumber(order, [&](int row) { return m_entries.number(entry(row), column); }, descending);
    reorder(order);
}

void ListedEntriesModel::sortByText(int column, bool descending)
{
    std::vector<int> order = rowsInOrder();
    ListRows::sortByText(order, [&](int row) { return m_entries.text(entry(row), column); }, descending);
    reorder(order);
}

void ListedEntriesModel::reorder(const std::vector<int> &order)
{
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    std::vector<int> placeOf(order.size());
    std::vector<quint32> rows(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        placeOf[size_t(order[k])] = int(k);
        rows[k] = m_rows[size_t(order[k])];
    }
    m_rows = std::move(rows);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(this->index(placeOf[size_t(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, VerticalSortHint);
}
