// Entries of an archive from elsewhere that meet at one place: a link or a file where the
// archive holds a folder too, the same name more than once, a name no file system can
// hold. Restore gives the folder's files back and the last of each name, whatever the
// order of the entries, and names each entry it leaves out; Test names the same.
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "tests/testmain/testenvironment.h"
#include "ziptesttools.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace ZipTestTools;

namespace {

struct PlacedEntry
{
    QByteArray name;
    QByteArray data; // a link's target
    int mode = 0100644;
};

// The archive of those entries, as Python's zipfile writes them (stored).
void writePlacedArchive(const QString &archive, const QList<PlacedEntry> &entries)
{
    QByteArray script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
    for (const PlacedEntry &entry : entries) {
        script += "i = zipfile.ZipInfo(bytes.fromhex('" + entry.name.toHex() + "').decode())\n";
        script += "i.create_system = 3\ni.external_attr = " + QByteArray::number(entry.mode) + " << 16\n";
        script += "z.writestr(i, bytes.fromhex('" + entry.data.toHex() + "'))\n";
    }
    script += "z.close()\n";
    const ZipTestTools::Run made = run(TestEnvironment::python(), {QStringLiteral("-W"), QStringLiteral("ignore"), QStringLiteral("-c"),
                                                     QString::fromUtf8(script), archive});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
}

class ZipEntryPlacesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// The warnings an operation gave, as "name: warning", sorted.
QStringList warnedOfPlaces(const Outcome &outcome)
{
    QStringList lines;
    for (qsizetype i = 0; i < outcome.warnings.size(); ++i)
        lines << QStringLiteral("%1: %2").arg(outcome.warnedNames[i]).arg(outcome.warnings[i]);
    lines.sort();
    return lines;
}

// A link, a file and a folder entry's file where the archive holds a folder of the name,
// a name three times, a name with a part of 300 bytes and one of 255: in the archive's
// order and in the reverse one, Restore gives back the same, and Test names what it
// leaves out.
TEST_F(ZipEntryPlacesTest, EachPlaceTakesOneEntryWhateverTheOrder)
{
    const QByteArray tooLong = QByteArray(296, 'n') + ".txt";
    const QByteArray longest = QByteArray(251, 'm') + ".txt";
    const QList<PlacedEntry> entries{
        {"docs", "/elsewhere", 0120777},
        {"docs/report.txt", "the report\n"},
        {"x", "a file that became a folder\n"},
        {"x/inner.txt", "inside x\n"},
        {"dup.txt", "first\n"},
        {"dup.txt", "second\n"},
        {"kept/", {}, 040755},
        {"kept", "a file where a folder is\n"},
        {"dup.txt", "third\n"},
        {tooLong, "never\n"},
        {longest, "just fits\n"},
        {"plain.txt", "plain\n"},
    };
    const QMap<QString, QByteArray> restored{
        {"docs/", {}},
        {"docs/report.txt", "the report\n"},
        {"x/", {}},
        {"x/inner.txt", "inside x\n"},
        {"kept/", {}},
        {QString::fromLatin1(longest), "just fits\n"},
        {"plain.txt", "plain\n"},
    };
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        QList<PlacedEntry> ordered = entries;
        if (reversed)
            std::reverse(ordered.begin(), ordered.end());
        const QString archive = path(QStringLiteral("placed%1.zip").arg(reversed));
        writePlacedArchive(archive, ordered);
        // The last of the name: "third" in order, "first" reversed.
        QMap<QString, QByteArray> expected = restored;
        expected.insert(QStringLiteral("dup.txt"), reversed ? "first\n" : "third\n");
        const QStringList leftOut = QStringList{
            QStringLiteral("docs: %1").arg(ZipResult::WarnFolderInTheWay),
            QStringLiteral("dup.txt: %1").arg(ZipResult::WarnNameRepeated),
            QStringLiteral("dup.txt: %1").arg(ZipResult::WarnNameRepeated),
            QStringLiteral("kept: %1").arg(ZipResult::WarnFolderInTheWay),
            QString::fromLatin1(tooLong) + QStringLiteral(": %1").arg(ZipResult::WarnNameTooLong),
            QStringLiteral("x: %1").arg(ZipResult::WarnFolderInTheWay),
        };

        for (const int threads : {1, 8}) {
            SCOPED_TRACE(threads);
            const QString folder = path(QStringLiteral("out%1-%2").arg(reversed).arg(threads));
            const Outcome restore = operate(archive, [&](ZipEngine &engine) {
                engine.setWorkerThreads(threads);
                engine.setExtractFolder(folder);
                return engine.StartUnzip();
            });
            EXPECT_EQ(restore.result, ZipResult::CompletedWithErrors);
            EXPECT_EQ(treeOf(folder), expected);
            EXPECT_EQ(warnedOfPlaces(restore), leftOut);
        }
        const Outcome test = operate(archive, [](ZipEngine &engine) { return engine.StartTest(); });
        EXPECT_EQ(test.result, ZipResult::CompletedWithErrors);
        EXPECT_EQ(warnedOfPlaces(test), leftOut);
    }
}

// Without the stored paths every file goes into the folder itself: files of one name
// in several folders meet there, and the last is restored; folders play no part.
TEST_F(ZipEntryPlacesTest, WithoutStoredPathsTheLastFileOfANameIsRestored)
{
    const QString archive = path(QStringLiteral("flat.zip"));
    writePlacedArchive(archive, {{"a/n.txt", "in a\n"}, {"b/n.txt", "in b\n"}, {"n.txt/", {}, 040755}, {"c/o.txt", "o\n"}});
    const QString folder = path(QStringLiteral("flat"));
    const Outcome restore = operate(archive, [&](ZipEngine &engine) {
        engine.setUseStoredPaths(false);
        engine.setExtractFolder(folder);
        return engine.StartUnzip();
    });
    EXPECT_EQ(restore.result, ZipResult::CompletedWithErrors);
    EXPECT_EQ(treeOf(folder), (QMap<QString, QByteArray>{{"n.txt", "in b\n"}, {"o.txt", "o\n"}}));
    EXPECT_EQ(warnedOfPlaces(restore), QStringList{QStringLiteral("a/n.txt: %1").arg(ZipResult::WarnNameRepeated)});
}

// Many entries of one name: each left out is named, and the last restored.
TEST_F(ZipEntryPlacesTest, ManyEntriesOfOneNameAreNamedAndTheLastRestored)
{
    constexpr int Copies = 3000;
    const QString archive = path(QStringLiteral("same.zip"));
    const ZipTestTools::Run made = run(TestEnvironment::python(), {QStringLiteral("-W"), QStringLiteral("ignore"), QStringLiteral("-c"),
                                                     QStringLiteral("import sys, zipfile\n"
                                                                    "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                                                    "for i in range(int(sys.argv[2])):\n"
                                                                    "    z.writestr('same.txt', 'copy %d\\n' % i)\n"
                                                                    "z.writestr('other.txt', 'other\\n')\n"
                                                                    "z.close()\n"),
                                                     archive, QString::number(Copies)});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString folder = path(QStringLiteral("same"));
    const Outcome restore = extractOf(archive, folder);
    EXPECT_EQ(restore.result, ZipResult::CompletedWithErrors);
    EXPECT_EQ(treeOf(folder),
              (QMap<QString, QByteArray>{{"same.txt", "copy " + QByteArray::number(Copies - 1) + '\n'}, {"other.txt", "other\n"}}));
    EXPECT_TRUE(restore.warnings == QList<int>(Copies - 1, ZipResult::WarnNameRepeated));
    EXPECT_TRUE(restore.warnedNames == QStringList(Copies - 1, QStringLiteral("same.txt")));
    const Outcome test = operate(archive, [](ZipEngine &engine) { return engine.StartTest(); });
    EXPECT_EQ(test.result, ZipResult::CompletedWithErrors);
    EXPECT_TRUE(test.warnings == QList<int>(Copies - 1, ZipResult::WarnNameRepeated));
}

} // namespace
