/*
 * Serves the cells of a flat table from the compact listing: a vector of entry numbers says which
 * entry each row shows, and a sort only permutes that vector. Number sorts and short or waited
 * text sorts finish within the call. A long text sort finds its order on a thread and posts it to
 * the model's thread, where generation counters decide whether it is still wanted. That thread
 * reads the listing, so it is joined before the rows are reset.
 */
#include "program/viewers/listedentriesmodel.h"

#include "platform/system/shownname.h"
#include "program/ui/listrows.h"
#include "program/viewers/listedentries.h"
#include "program/viewers/modzipmanager.h"
#include "program/viewers/viewercolumns.h"

#include <numeric>

namespace {

// Lists this long sort by text in the background (shorter ones take a blink).
constexpr size_t RowsSortedInTheBackground = 50000;

} // namespace

ListedEntriesModel::ListedEntriesModel(const ListedEntries &entries, QObject *parent)
    : QAbstractTableModel(parent)
    , m_entries(entries)
{
}

ListedEntriesModel::~ListedEntriesModel()
{
    // The thread works through this model, and destroying a std::thread that is still joinable
    // would end the program.
    dropSort();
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
        // Names as they are shown: their control characters and direction marks escaped.
        return ShownName::escaped(m_entries.text(entry(index.row()), index.column()));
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
    dropSort();
    beginResetModel();
    m_rows.resize(size_t(m_entries.count()));
    std::iota(m_rows.begin(), m_rows.end(), 0u);
    endResetModel();
}

void ListedEntriesModel::clear()
{
    dropSort();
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
    // Taken at once: whatever a text sort under way finds would come after it.
    ++m_generation;
    // A text sort waiting its turn is forgotten too, or textSortDone would start it and undo this
    // order. A running thread is left to finish and is joined there.
    m_nextSort.reset();
    std::vector<int> order = rowsInOrder();
    ListRows::sortByNumber(order, [&](int row) { return m_entries.number(entry(row), column); }, descending);
    reorder(order);
    emit sorted();
}

void ListedEntriesModel::sortByText(int column, bool descending, bool waited)
{
    const TextSort sort{column, descending};
    if (waited)
        dropSort();
    if (waited || (m_rows.size() < RowsSortedInTheBackground && !sorting())) {
        ++m_generation;
        reorder(textOrder(m_rows, sort));
        emit sorted();
        return;
    }
    if (sorting()) {
        // Only the latest request waits: asked for columns 0, 1 and 9 in quick succession, a long
        // list sorts by 0 and then by 9.
        m_nextSort = sort;
        return;
    }
    startTextSort(sort);
}

std::vector<int> ListedEntriesModel::textOrder(const std::vector<quint32> &rows, const TextSort &sort) const
{
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    ListRows::sortByText(order, [&](int row) { return m_entries.text(rows[size_t(row)], sort.column); },
                         sort.descending);
    return order;
}

void ListedEntriesModel::startTextSort(const TextSort &sort)
{
    // No thread may be joinable here, as assigning over one ends the program. Both counters start
    // equal; a later change to the rows raises m_generation alone.
    const quint64 generation = ++m_generation;
    m_sorterGeneration = generation;
    // The thread works on a copy of the rows' entries: the rows stay as they are shown.
    m_sorter = std::thread([this, sort, generation, rows = m_rows] {
        std::vector<int> order = textOrder(rows, sort);
        QMetaObject::invokeMethod(
            this, [this, order = std::move(order), generation] { textSortDone(order, generation); },
            Qt::QueuedConnection);
    });
}

void ListedEntriesModel::textSortDone(const std::vector<int> &order, quint64 generation)
{
    // A sort dropped before its end was waited for then.
    if (generation != m_sorterGeneration || !m_sorter.joinable())
        return;
    // Posting this call was the thread's last step, so the wait is short. The join also leaves
    // m_sorter free for startTextSort and makes sorting() false.
    m_sorter.join();
    if (m_nextSort) {
        // A later sort asked for meanwhile: this order is out of date.
        const TextSort next = *m_nextSort;
        m_nextSort.reset();
        startTextSort(next);
        return;
    }
    // A text sort started at generation 5 ends here if a sort by number has raised the count to 6
    // meanwhile: its order refers to rows that have since moved.
    if (generation != m_generation)
        return;
    ++m_generation;
    reorder(order);
    emit sorted();
}

void ListedEntriesModel::dropSort()
{
    // The thread's posted call may still be queued after the join; textSortDone then finds no
    // thread to join, or one of another generation, and returns.
    ++m_generation;
    m_nextSort.reset();
    if (m_sorter.joinable())
        m_sorter.join();
}

void ListedEntriesModel::reorder(const std::vector<int> &order)
{
    // Selection models turn their ranges into persistent indexes on this signal, so the list of
    // those indexes is read only after it.
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    std::vector<int> placeOf(order.size());
    std::vector<quint32> rows(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        // With rows showing entries 7, 8, 9, the order 2, 0, 1 gives 9, 7, 8 and the places 1, 2,
        // 0: old row 0 is now row 1. The order must hold each old row exactly once.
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
