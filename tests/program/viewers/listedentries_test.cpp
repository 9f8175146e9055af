#include "platform/ole/variantconvert.h"
#include "platform/system/regionalformat.h"
#include "platform/zip/ziparchivereader.h"
#include "platform/zip/ziplistedbatch.h"
#include "program/viewers/listedentries.h"
#include "program/viewers/listedentriesmodel.h"
#include "program/viewers/listedentriesview.h"
#include "program/viewers/modzipmanager.h"

#include <QAbstractItemDelegate>
#include <QDateTime>
#include <QHeaderView>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An entry as a listing describes it, with the sizes given.
ZipEntryInfo listedEntry(const QString &name, qint64 size)
{
    ZipEntryInfo entry;
    entry.name = name;
    entry.size = quint64(size);
    entry.compressedSize = 1;
    entry.method = 8;
    return entry;
}

// The viewer's list, with a measure of the widest cell of a column as every row shows it.
class MeasuredList : public ListedEntriesView
{
public:
    using ListedEntriesView::ListedEntriesView;

    int widestShownCell(int column)
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        int widest = 0;
        for (int row = 0; row < rowCount(); ++row) {
            const QModelIndex index = model()->index(row, column);
            widest = std::max(widest, itemDelegate()->sizeHint(option, index).width());
        }
        return std::max({widest, header()->sectionSizeHint(column), header()->minimumSectionSize()});
    }
};

} // namespace

// The viewer's rows take their texts from the compact listing: each cell as the list
// showed it when every row kept its own texts. Folder entries take no row.
TEST(ListedEntriesTest, CellsAsTheListShowsThem)
{
    const QDateTime when = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC);
    const QDateTime midnight = QDateTime(QDate(1999, 12, 31), QTime(0, 0), Qt::UTC);
    struct Case
    {
        QString name;
        QString comment;
        qint64 size;
        qint64 packed;
        int attributes;
        quint32 crc;
        QDateTime modified, accessed, created;
        int method;
        bool encrypted;
        QString shownName, shownFolder, shownCrc;
    };
    const Case cases[] = {
        {"dir/sub/name.txt", "", 12, 10, 0x20, 0x00ab12cd, when, {}, midnight, 8, false, "name.txt", "dir/sub", "AB12CD"},
        {"top.txt", "a comment", 0, 0, 0x01, 0, {}, when, {}, 0, true, "top.txt", "", "0"},
        {QString::fromUtf8("Ordner/\xc3\xa4\xe2\x82\xac.txt"), "", 5000000000LL, 1, 0, 0xffffffffu, when, when, when, 93,
         false, QString::fromUtf8("\xc3\xa4\xe2\x82\xac.txt"), "Ordner", "FFFFFFFF"},
        // Names Restore refuses are shown under their folders as stored, and marked.
        {"/rooted", "", 1, 1, 0, 1, when, {}, {}, 8, false, "rooted  (absolute path)", "/", "1"},
        {"C:/drive.txt", "", 1, 1, 0, 1, when, {}, {}, 8, false, "drive.txt  (absolute path)", "C:", "1"},
        {"../climb.txt", "", 1, 1, 0, 1, when, {}, {}, 8, false, "climb.txt  (climbs out of the folder)", "..", "1"},
        {"a/../../deep.txt", "", 1, 1, 0, 1, when, {}, {}, 8, false, "deep.txt  (climbs out of the folder)", "a/../..", "1"},
        {"a/../back.txt", "", 1, 1, 0, 1, when, {}, {}, 8, false, "back.txt", "a/..", "1"},
    };
    ZipListedBatch batch;
    quint64 index = 7;
    for (const Case &c : cases) {
        ZipEntryInfo entry = listedEntry(c.name, c.size);
        entry.comment = c.comment;
        entry.compressedSize = quint64(c.packed);
        entry.attributes = c.attributes;
        entry.crc = c.crc;
        entry.modified = c.modified;
        entry.accessed = c.accessed;
        entry.created = c.created;
        entry.method = c.method;
        entry.encrypted = c.encrypted;
        batch.add(index++, entry, false);
        // A folder, by its name or by its attributes, after each.
        const bool byName = index / 2 % 2;
        ZipEntryInfo folder = listedEntry(byName ? c.name + u'/' : c.name, 0);
        folder.attributes = byName ? 0 : 0x10;
        batch.add(index++, folder, false);
    }
    ListedEntries entries;
    entries.add(batch);
    ListedEntriesModel rows(entries);
    rows.showAll();
    ASSERT_EQ(rows.rowCount(), int(std::size(cases)));
    ASSERT_EQ(rows.columnCount(), ListedEntries::ColumnCount);
    const auto cell = [&rows](int row, int column) { return rows.index(row, column).data().toString(); };
    const auto dateText = [](const QDateTime &time) { return time.isValid() ? RegionalFormat::generalDate(time) : QString(); };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case &c = cases[k];
        const int row = int(k);
        SCOPED_TRACE(c.name.toStdString());
        const QStringList expected{c.shownName,
                                   c.comment,
                                   QString::number(c.size),
                                   QString::number(c.packed),
                                   modZipManager::Attributes(c.attributes),
                                   c.shownCrc,
                                   dateText(c.modified),
                                   dateText(c.accessed),
                                   dateText(c.created),
                                   c.shownFolder,
                                   QString::number(c.method),
                                   VariantConvert::boolText(c.encrypted)};
        for (int column = 0; column < ListedEntries::ColumnCount; ++column)
            EXPECT_EQ(cell(row, column).toStdString(), expected[column].toStdString()) << "column " << column;
        EXPECT_EQ(rows.index(row, 0).data(modZipManager::EntryIndexRole).toULongLong(), 7 + 2 * k);
        EXPECT_FALSE(rows.index(row, 1).data(modZipManager::EntryIndexRole).isValid()) << "kept in column 0 only";
        EXPECT_EQ(entries.number(rows.entry(row), ListedEntries::SizeColumn), c.size);
        EXPECT_EQ(entries.number(rows.entry(row), ListedEntries::ModifiedColumn),
                  c.modified.isValid() ? c.modified.toMSecsSinceEpoch() : ListedEntries::NoTime);
        EXPECT_EQ(entries.number(rows.entry(row), ListedEntries::CrcColumn), qint64(c.crc)) << "sorts by its value";
        EXPECT_EQ(entries.number(rows.entry(row), ListedEntries::NameColumn), 0) << "not a column of numbers";
    }
    EXPECT_TRUE(entries.anyEncrypted());

    // After a sort by size, a size of 0 shows empty; the other column keeps its 0.
    entries.showZerosEmpty(ListedEntries::SizeColumn);
    EXPECT_EQ(cell(1, ListedEntries::SizeColumn), QString());
    EXPECT_EQ(cell(1, ListedEntries::PackedColumn), "0");
    EXPECT_EQ(cell(0, ListedEntries::SizeColumn), "12");

    // Cells and captions take their column's alignment.
    for (const auto &[column, alignment] : {std::pair{ListedEntries::NameColumn, Qt::AlignLeft},
                                            std::pair{ListedEntries::SizeColumn, Qt::AlignRight},
                                            std::pair{ListedEntries::ModifiedColumn, Qt::AlignHCenter}}) {
        EXPECT_EQ(rows.index(0, column).data(Qt::TextAlignmentRole).toInt(), int(alignment | Qt::AlignVCenter));
        EXPECT_EQ(rows.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                  int(alignment | Qt::AlignVCenter));
    }
    EXPECT_EQ(rows.headerData(ListedEntries::FolderColumn, Qt::Horizontal).toString(), "Path");

    rows.clear();
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_FALSE(rows.index(0, 0).data().isValid());
}

// Sorting orders the rows' entry numbers, nothing else: by numbers or by texts without
// regard to case, ties in their order, either way round; the selection and the current
// row stay on their entries.
TEST(ListedEntriesTest, SortsMoveRowsWithTheirSelection)
{
    ZipListedBatch batch;
    const struct
    {
        const char *name;
        qint64 size;
    } listed[] = {{"b.txt", 30}, {"A.txt", 10}, {"a.txt", 30}, {"c.txt", 20}, {"B.TXT", 10}, {"a.txt", 5}};
    quint64 place = 0;
    for (const auto &entry : listed)
        batch.add(place++, listedEntry(QString::fromLatin1(entry.name), entry.size), false);
    ListedEntries entries;
    entries.add(batch);
    ListedEntriesModel rows(entries);
    rows.showAll();
    QItemSelectionModel selection(&rows);

    const auto order = [&rows] {
        QList<quint32> shown;
        for (int row = 0; row < rows.rowCount(); ++row)
            shown << rows.entry(row);
        return shown;
    };
    const auto selectedEntries = [&] {
        QList<quint32> chosen;
        for (const QModelIndex &index : selection.selectedRows())
            chosen << rows.entry(index.row());
        std::sort(chosen.begin(), chosen.end());
        return chosen;
    };
    const struct
    {
        bool byText;
        int column;
        bool descending;
        QList<quint32> entries;
    } cases[] = {
        {false, ListedEntries::SizeColumn, false, {5, 1, 4, 3, 0, 2}},
        {false, ListedEntries::SizeColumn, true, {0, 2, 3, 1, 4, 5}},
        // "A.txt" before "a.txt" (same upper case, then by the text), equal texts in order.
        {true, ListedEntries::NameColumn, false, {1, 2, 5, 4, 0, 3}},
        {true, ListedEntries::NameColumn, true, {3, 0, 4, 2, 5, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << (c.descending ? " descending" : " ascending"));
        // Each sort starts from the archive's order.
        rows.showAll();
        selection.select(QItemSelection(rows.index(2, 0), rows.index(3, 0)),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection.setCurrentIndex(rows.index(4, 3), QItemSelectionModel::NoUpdate);
        if (c.byText)
            rows.sortByText(c.column, c.descending);
        else
            rows.sortByNumber(c.column, c.descending);
        EXPECT_EQ(order(), c.entries);
        EXPECT_EQ(selectedEntries(), (QList<quint32>{2, 3}));
        EXPECT_EQ(selection.selectedRows().size(), 2) << "whole rows, nothing else";
        ASSERT_TRUE(selection.currentIndex().isValid());
        EXPECT_EQ(rows.entry(selection.currentIndex().row()), 4u);
        EXPECT_EQ(selection.currentIndex().column(), 3);
    }
}

// A long list sorts by text on a thread of its own: the call returns with the rows as
// they were, and they take their order when it is done, their selection with them. A
// sort asked for meanwhile is the one that counts; new rows, or a sort by numbers, make
// the one under way come to nothing. A sort that is waited for is done at once.
TEST(ListedEntriesTest, LongListsSortByTextInTheBackground)
{
    constexpr int Count = 60000;
    ZipListedBatch batch;
    for (int i = 0; i < Count; ++i)
        batch.add(quint64(i), listedEntry(QStringLiteral("n%1").arg((i * 7919) % Count, 5, 10, QLatin1Char('0')), i), false);
    ListedEntries entries;
    entries.add(batch);
    ListedEntriesModel rows(entries);
    rows.showAll();
    QItemSelectionModel selection(&rows);
    QSignalSpy sorted(&rows, &ListedEntriesModel::sorted);
    const auto names = [&rows](int first, int count) {
        QStringList shown;
        for (int row = first; row < first + count; ++row)
            shown << rows.index(row, ListedEntries::NameColumn).data().toString();
        return shown;
    };
    const QStringList archiveOrder = names(0, 3);

    selection.select(rows.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    rows.sortByText(ListedEntries::NameColumn, false);
    EXPECT_TRUE(rows.sorting());
    EXPECT_EQ(names(0, 3), archiveOrder) << "shown as they were while sorting";
    rows.sortByText(ListedEntries::NameColumn, true); // clicked again meanwhile
    ASSERT_TRUE(sorted.wait(30000));
    EXPECT_EQ(sorted.count(), 1) << "only the last sort is taken";
    EXPECT_FALSE(rows.sorting());
    EXPECT_EQ(names(0, 2), QStringList({"n59999", "n59998"}));
    EXPECT_EQ(names(Count - 1, 1), QStringList{"n00000"});
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(selection.selectedRows().first().data().toString(), archiveOrder[1]);

    // Waited for (the sort a listing ends with): sorted when the call returns.
    rows.sortByText(ListedEntries::NameColumn, false, true);
    EXPECT_FALSE(rows.sorting());
    EXPECT_EQ(names(0, 2), QStringList({"n00000", "n00001"}));

    // New rows: the sort under way is dropped, its order never taken.
    rows.sortByText(ListedEntries::NameColumn, false);
    rows.showAll();
    EXPECT_FALSE(rows.sorting());
    // A sort by numbers is taken at once; the text sort before it comes to nothing.
    rows.sortByText(ListedEntries::NameColumn, false);
    rows.sortByNumber(ListedEntries::SizeColumn, true);
    EXPECT_EQ(rows.entry(0), quint32(Count - 1));
    sorted.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!rows.sorting(), 30000);
    QCoreApplication::processEvents();
    EXPECT_EQ(sorted.count(), 0);
    EXPECT_EQ(rows.entry(0), quint32(Count - 1)) << "still by size";
}

// Each column is as wide as its widest cell among all rows, though a text that repeats
// (a time, a size, a folder, a flag) is measured once: the widest of a repeated time
// comes late, times kept to the millisecond show to the second, a line break makes a name two lines, zeros show empty after a sort.
TEST(ListedEntriesTest, ColumnsFitTheWidestOfEveryRowsCells)
{
    const QDateTime early(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    ZipListedBatch batch;
    for (int i = 0; i < 3000; ++i) {
        const QString folder = i < 2990 ? QStringLiteral("f%1/").arg(i / 700) : QStringLiteral("a much wider folder/");
        ZipEntryInfo entry = listedEntry(folder + QStringLiteral("n%1.txt").arg(i), i % 5 == 0 ? 0 : 100 + i % 17);
        entry.compressedSize = quint64(i % 3);
        entry.attributes = i == 2500 ? 0x27 : 0x20;
        entry.crc = quint32(i) * 2654435761u;
        // Few distinct times, the widest (a later month, a time of day) near the end.
        entry.modified = early.addSecs(i < 2900 ? 86400 * (i % 4) : 86400 * 200 + 3600 * 13 + 59);
        // Kept to the millisecond, around 1970 for some.
        entry.created = i % 2 ? (i < 100 ? QDateTime::fromMSecsSinceEpoch(i * 37 - 1500, Qt::UTC) : early.addMSecs(i))
                              : QDateTime();
        entry.method = i == 1234 ? 93 : 8;
        entry.encrypted = i == 42;
        if (i == 2999)
            entry.comment = QStringLiteral("the one comment, wider than any other cell of its column");
        batch.add(quint64(i), entry, false);
    }
    batch.add(3000, listedEntry(QStringLiteral("f1/two\nlines whose first line is the wider one"), 1), false);
    ListedEntries entries;
    entries.add(batch);
    for (const bool zerosEmpty : {false, true}) {
        SCOPED_TRACE(zerosEmpty ? "zeros shown empty" : "zeros shown");
        if (zerosEmpty)
            entries.showZerosEmpty(ListedEntries::SizeColumn);
        MeasuredList list(entries);
        list.showEntries();
        list.sortRowsBy(ListedEntries::SizeColumn, ListView::lvwDescending);
        list.fitColumns();
        // The CRC column holds any CRC, shown or not: at least its widest cell.
        for (int column = 0; column < ListedEntries::ColumnCount; ++column)
            if (column == ListedEntries::CrcColumn)
                EXPECT_GE(list.columnWidth(column), list.widestShownCell(column));
            else
                EXPECT_EQ(list.columnWidth(column), list.widestShownCell(column)) << "column " << column;
    }
}
