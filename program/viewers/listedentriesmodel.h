#pragma once

#include <QAbstractTableModel>

#include <vector>

class ListedEntries;

// The archive viewer's rows: one for each listed entry, in the twelve columns of the
// viewer, read from the compact listing when they are shown. A row costs the number of
// its entry; sorting puts those numbers in order, nothing else moves.
class ListedEntriesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // `entries` outlives the model.
    explicit ListedEntriesModel(const ListedEntries &entries, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // The cell's text, its column's alignment, and in column 0 the entry's place in the
    // archive (modZipManager::EntryIndexRole).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The columns' captions and alignments.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // One row for every entry kept, in the order they were listed.
    void showAll();
    // No rows (before the entries are cleared).
    void clear();
    // The entry (its number in the listing) a row shows.
    quint32 entry(int row) const { return m_rows[size_t(row)]; }

    // Orders the rows by the number of their entries in that column (ListedEntries::number),
    // or by their texts in it without regard to case; rows that tie keep their order. The
    // selection and the current row go with their rows.
    void sortByNumber(int column, bool descending);
    void sortByText(int column, bool descending);

private:
    // Puts the rows in the order given: `order[k]` is the row that becomes row k.
    void reorder(const std::vector<int> &order);
    std::vector<int> rowsInOrder() const;

    const ListedEntries &m_entries;
    std::vector<quint32> m_rows;
};
