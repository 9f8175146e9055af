#pragma once

#include <QAbstractTableModel>

#include <optional>
#include <thread>
#include <vector>

class ListedEntries;

// The archive viewer's rows: one for each listed entry, in the twelve columns of the
// viewer, read from the compact listing when they are shown. A row costs the number of
// its entry; sorting puts those numbers in order, nothing else moves.
//
// A text sort of a long list runs on a thread of its own while the window goes on
// answering; the rows take their new order once it is done (`sorted`). A later sort,
// a clear or new rows make the sort under way come to nothing.
class ListedEntriesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // `entries` outlives the model, and does not change while it has rows.
    explicit ListedEntriesModel(const ListedEntries &entries, QObject *parent = nullptr);
    ~ListedEntriesModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // The cell's text, its column's alignment, and in column 0 the entry's place in the
    // archive (modZipManager::EntryIndexRole).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The columns' captions and alignments.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // One row for every entry kept, in the order they were listed.
    void showAll();
    // No rows (before the entries change).
    void clear();
    // The entry (its number in the listing) a row shows.
    quint32 entry(int row) const { return m_rows[size_t(row)]; }

    // Orders the rows by the number of their entries in that column (ListedEntries::number),
    // or by their texts in it without regard to case; rows that tie keep their order. The
    // selection and the current row go with their rows.
    // A text sort of a long list runs in the background unless `waited`.
    void sortByNumber(int column, bool descending);
    void sortByText(int column, bool descending, bool waited = false);
    // A sort runs in the background.
    bool sorting() const { return m_sorter.joinable(); }

signals:
    // The rows have taken the order of a sort.
    void sorted();

private:
    struct TextSort
    {
        int column;
        bool descending;
    };
    // The order of the rows by their texts: `order[k]` is the row that becomes row k.
    std::vector<int> textOrder(const std::vector<quint32> &rows, const TextSort &sort) const;
    void startTextSort(const TextSort &sort);
    // On the model's thread, once the sort of that generation of rows has its order.
    void textSortDone(const std::vector<int> &order, quint64 generation);
    // Waits for the sort under way, whose order then comes to nothing.
    void dropSort();
    // Puts the rows in the order given.
    void reorder(const std::vector<int> &order);
    std::vector<int> rowsInOrder() const;

    const ListedEntries &m_entries;
    std::vector<quint32> m_rows;
    // Changes whenever the rows change: an order found for other rows is not taken.
    quint64 m_generation = 0;
    std::thread m_sorter;
    quint64 m_sorterGeneration = 0; // of the rows m_sorter orders
    // The sort asked for while another ran.
    std::optional<TextSort> m_nextSort;
};
