#include "platform/ole/variantconvert.h"
#include "platform/system/regionalformat.h"
#include "program/viewers/listedentries.h"
#include "program/viewers/modzipmanager.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <memory>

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
    std::vector<std::unique_ptr<ListedEntryRow>> rows;
    quint64 index = 7;
    for (const Case &c : cases)
        rows.push_back(std::make_unique<ListedEntryRow>(
            entries, entries.add(index++, c.name, c.comment, c.size, c.packed, c.attributes, c.crc, c.modified,
                                 c.accessed, c.created, c.method, c.encrypted)));
    const auto dateText = [](const QDateTime &time) { return time.isValid() ? RegionalFormat::generalDate(time) : QString(); };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case &c = cases[k];
        const ListedEntryRow &row = *rows[k];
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
            EXPECT_EQ(row.text(column).toStdString(), expected[column].toStdString()) << "column " << column;
        EXPECT_EQ(modZipManager::EntryIndex(row), 7 + k);
        EXPECT_EQ(entries.number(row.entry(), ListedEntries::SizeColumn), c.size);
        EXPECT_EQ(entries.number(row.entry(), ListedEntries::ModifiedColumn),
                  c.modified.isValid() ? c.modified.toMSecsSinceEpoch() : ListedEntries::NoTime);
        EXPECT_EQ(entries.number(row.entry(), ListedEntries::CrcColumn), 0) << "not a column of numbers";
    }

    // After a sort by size, a size of 0 shows empty; the other column keeps its 0.
    entries.showZerosEmpty(ListedEntries::SizeColumn);
    EXPECT_EQ(rows[1]->text(ListedEntries::SizeColumn), QString());
    EXPECT_EQ(rows[1]->text(ListedEntries::PackedColumn), "0");
    EXPECT_EQ(rows[0]->text(ListedEntries::SizeColumn), "12");

    // A text set on a row is its own; the row's other cells still come from the listing.
    rows[0]->setText(ListedEntries::CommentColumn, "own");
    EXPECT_EQ(rows[0]->text(ListedEntries::CommentColumn), "own");
    EXPECT_EQ(rows[0]->text(ListedEntries::NameColumn), "name.txt");
    EXPECT_EQ(rows[2]->text(ListedEntries::CommentColumn), QString());
}
