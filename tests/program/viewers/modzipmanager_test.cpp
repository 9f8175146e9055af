/*
 * Checks how the viewer's list rows turn into work for the zip engine, along with two small text
 * helpers. The fixture pairs a list with an engine: a row carries its entry's place in the archive
 * under a data role, GetSelectedFiles passes those places from the selected rows to the engine,
 * and the engine then acts on them. What an earlier call left in the engine has to be gone
 * afterwards, so the tests plant a mask first. The last test runs the whole path on a real archive
 * and needs the zip program.
 */
#include "platform/zip/zipengine.h"
#include "program/ui/listview.h"
#include "program/viewers/modzipmanager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A row of the viewer's list: the name, the folder in the column "Path", and the
// entry's place in the archive.
void addRow(ListView &list, const QString &name, const QString &folder, bool selected, quint64 index = 0)
{
    // The name takes column 0, so these 11 cells fill columns 1 to 11, and cells[8] lands in
    // column 9, the folder column.
    QStringList cells(11);
    cells[8] = folder;
    QTreeWidgetItem *row = list.addItem(name, cells);
    // The place goes on column 0 only. It is what identifies the entry, as two rows may show the
    // same name and folder.
    row->setData(0, modZipManager::EntryIndexRole, index);
    row->setSelected(selected);
}

class ViewerListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Twelve columns hold the name and the 11 cells that addRow passes.
        for (int i = 0; i < 12; ++i)
            m_list.addColumn(QStringLiteral("column %1").arg(i));
        // Extended selection allows several selected rows at once, which the tests with two chosen
        // entries need.
        m_list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }

    ListView m_list;
    ZipEngine m_engine;
};

TEST(modZipManager, AttributesLetters)
{
    // Letters have fixed positions, with a dash for a clear bit: 33 is 32 + 1 and gives A and R,
    // 2082 is 2048 + 32 + 2 and gives C, A and H. Bits without a letter, such as 128 and 256,
    // change nothing.
    const struct
    {
        qint32 bits;
        const char *text;
    } cases[] = {
        {33, "A---R--"},   {2082, "AC-H---"}, {16, "--D----"},   {0, "-------"},
        {4, "-----S-"},    {8, "------V"},    {2111, "ACDHRSV"}, {128 | 256, "-------"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(modZipManager::Attributes(c.bits), QString::fromLatin1(c.text)) << c.bits;
}

TEST(modZipManager, InStrRevFindsTheLastSingleCharacter)
{
    // Positions count from 1, so the second backslash is at 10 and 0 is left to mean "not found".
    EXPECT_EQ(modZipManager::InStrRev(QStringLiteral("docs\\2024\\report.txt"), QStringLiteral("\\")), 10);
    EXPECT_EQ(modZipManager::InStrRev(QStringLiteral("docs/report.txt"), QStringLiteral("/")), 5);
    EXPECT_EQ(modZipManager::InStrRev(QStringLiteral("report.txt"), QStringLiteral("\\")), 0);
    // A search text of two characters gives 0 even though it occurs; an empty one gives 0 as well.
    EXPECT_EQ(modZipManager::InStrRev(QStringLiteral("a\\b\\c"), QStringLiteral("\\c")), 0);
    EXPECT_EQ(modZipManager::InStrRev(QStringLiteral("abc"), QString()), 0);
    EXPECT_EQ(modZipManager::InStrRev(QString(), QStringLiteral("a")), 0);
    EXPECT_EQ(modZipManager::InStrRev(QStringLiteral("/abc"), QStringLiteral("/")), 1);
    // Positions are 16-bit: a longer text is searched in its first 32767 characters.
    QString longText(40000, u'x');
    // Index 100 is position 101. The later slash at index 35000 lies past the 32767 limit, so it
    // must not win.
    longText[100] = u'/';
    longText[35000] = u'/';
    EXPECT_EQ(modZipManager::InStrRev(longText, QStringLiteral("/")), 101);
}

TEST_F(ViewerListTest, SelectedRowsStandForTheirEntriesByPlace)
{
    // A mask from an earlier open must not survive, or the engine would work on more than the
    // selected rows.
    m_engine.AddFileSpec(QStringLiteral("/left-from-an-open.txt\r\n"));
    addRow(m_list, QStringLiteral("root.txt"), QString(), true, 7);
    addRow(m_list, QStringLiteral("other.txt"), QStringLiteral("docs"), false, 1);
    addRow(m_list, QStringLiteral("root.txt"), QString(), true, 3);

    modZipManager::GetSelectedFiles(m_engine, m_list, modZipManager::SelectedFiles);
    EXPECT_TRUE(m_engine.IncludeMasks().isEmpty());
    // Both selected rows read "root.txt", so only their places tell them apart. The places come in
    // row order, 7 before 3, not sorted.
    EXPECT_EQ(m_engine.EntryIndexes(), (QList<quint64>{7, 3}));
    // Another choice empties both.
    modZipManager::GetSelectedFiles(m_engine, m_list, modZipManager::AllFiles);
    EXPECT_TRUE(m_engine.EntryIndexes().isEmpty());
}

TEST_F(ViewerListTest, OtherChoicesAndEmptyListLeaveTheListEmpty)
{
    // The row is selected on purpose: the other choices must ignore the selection.
    addRow(m_list, QStringLiteral("report.txt"), QStringLiteral("docs"), true);
    for (const auto choice : {modZipManager::AllFiles, modZipManager::MaskedFiles}) {
        // Planted anew in each round, because the call before has emptied the masks and the check
        // would otherwise prove nothing.
        m_engine.AddFileSpec(QStringLiteral("/opened.txt\r\n"));
        modZipManager::GetSelectedFiles(m_engine, m_list, choice);
        EXPECT_TRUE(m_engine.IncludeMasks().isEmpty()) << choice;
    }
    m_list.clear();
    m_engine.AddFileSpec(QStringLiteral("/opened.txt\r\n"));
    modZipManager::GetSelectedFiles(m_engine, m_list, modZipManager::SelectedFiles);
    EXPECT_TRUE(m_engine.IncludeMasks().isEmpty());
}

// The removal as the viewer runs it: the selected rows, one at the root and one in a
// folder, and nothing else leave the archive.
TEST_F(ViewerListTest, RemovalTakesExactlyTheSelectedEntries)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    for (const QString &name : {QStringLiteral("report.txt"), QStringLiteral("docs/report.txt"), QStringLiteral("docs/keep.txt"),
                                QStringLiteral("docs/deep/report.txt")}) {
        QDir().mkpath(QFileInfo(source + u'/' + name).absolutePath());
        QFile file(source + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    // The archive lies beside src, not in it, so zip does not come across its own output.
    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    QProcess zip;
    zip.setWorkingDirectory(source);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral(".")});
    ASSERT_TRUE(zip.waitForFinished());

    // The rows as the viewer lists them: files only, each with its place.
    m_engine.setArchivePath(archive);
    // Folder entries get no row but still use up a number; otherwise the rows after them would
    // point at the wrong entries.
    quint64 place = 0;
    const auto listed = QObject::connect(&m_engine, &ZipEngine::ListingFile, [&](const QString &name) {
        const quint64 index = place++;
        if (name.endsWith(u'/'))
            return;
        // For "docs/deep/report.txt" the cut is 9, giving "report.txt" in "docs/deep". At the root
        // it is -1, so mid(0) keeps the whole name.
        const qsizetype cut = name.lastIndexOf(u'/');
        addRow(m_list, name.mid(cut + 1), cut < 0 ? QString() : name.left(cut),
               name == u"report.txt" || name == u"docs/report.txt", index);
    });
    ASSERT_EQ(m_engine.ListArchive(), 0);
    // Without this the second listing below would add rows to the list again.
    QObject::disconnect(listed);
    m_engine.setRecurseSubfolders(false);
    modZipManager::GetSelectedFiles(m_engine, m_list, modZipManager::SelectedFiles);
    QStringList removed;
    QObject::connect(&m_engine, &ZipEngine::RemovingFile, [&](const QString &name) { removed << name; });
    m_engine.StartRemove();
    // Sorted because the order of entries follows the order in which zip read the folder.
    removed.sort();
    EXPECT_EQ(removed, (QStringList{QStringLiteral("docs/report.txt"), QStringLiteral("report.txt")}));

    QStringList left;
    QObject::connect(&m_engine, &ZipEngine::ListingFile, [&](const QString &name) { left << name; });
    m_engine.ListArchive();
    left.sort();
    // The unselected report.txt in docs/deep stays despite its name, and so do the folder entries.
    EXPECT_EQ(left, (QStringList{QStringLiteral("docs/"), QStringLiteral("docs/deep/"), QStringLiteral("docs/deep/report.txt"),
                                 QStringLiteral("docs/keep.txt")}));
}

} // namespace
