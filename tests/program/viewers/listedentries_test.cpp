#include "platform/ole/variantconvert.h"
#include "platform/system/regionalformat.h"
#include "program/viewers/listedentries.h"
#include "program/viewers/listedentriesmodel.h"
#include "program/viewers/modzipmanager.h"

#include <QDateTime>
#include <QItemSelectionModel>
#include <gtest/gtest.h>

// The viewer's rows take their texts from the compact listing: each cell as the list
// showed it when every row kept its own texts.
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
        {"dir/sub/name.txt", "", 12, 10, 0x20, 0x00ab12cd, when, {}, midnight, 8, false, "name.txt", "dir/sub", "00AB12CD"},
        {"top.txt", "a comment", 0, 0, 0x01, 0, {}, when, {}, 0, true, "top.txt", "", "00000000"},
        {QString::fromUtf8("Ordner/\xc3\xa4\xe2\x82\xac.txt"), "", 5000000000LL, 1, 0, 0xffffffffu, when, when, when, 93,
         false, QString::fromUtf8("\xc3\xa4\xe2\x82\xac.txt"), "Ordner", "FFFFFFFF"},
        {"/rooted", "", 1, 1, 0, 1, when, {}, {}, 8, false, "rooted", "", "00000001"},
    };
    ListedEntries entries;
    quint64 index = 7;
    for (const Case &c : cases)
        entries.add(index++, c.name, c.comment, c.size, c.packed, c.attributes, c.crc, c.modified, c.accessed,
                    c.created, c.method, c.encrypted);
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
        EXPECT_EQ(rows.index(row, 0).data(modZipManager::EntryIndexRole).toULongLong(), 7 + k);
        EXPECT_FALSE(rows.index(row, 1).data(modZipManager::EntryIndexRole).isValid()) << "kept in column 0 only";
        EXPECT_EQ(entries.number(rows.entry(row), ListedEntries::SizeColumn), c.size);
        EXPECT_EQ(entries.number(rows.entry(row), ListedEntries::ModifiedColumn),
                  c.modified.isValid() ? c.modified.toMSecsSinceEpoch() : ListedEntries::NoTime);
        EXPECT_EQ(entries.number(rows.entry(row), ListedEntries::CrcColumn), 0) << "not a column of numbers";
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
    ListedEntries entries;
    const struct
    {
        const char *name;
        qint64 size;
    } listed[] = {{"b.txt", 30}, {"A.txt", 10}, {"a.txt", 30}, {"c.txt", 20}, {"B.TXT", 10}, {"a.txt", 5}};
    quint64 place = 0;
    for (const auto &entry : listed)
        entries.add(place++, QString::fromLatin1(entry.name), {}, entry.size, 1, 0, 0, {}, {}, {}, 8, false);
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
