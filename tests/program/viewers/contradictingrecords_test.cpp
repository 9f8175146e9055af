#include "vieweroperations.h"
#include "tests/platform/zip/zipheaderdamage.h"
#include "tests/testmain/qtprinters.h"

#include "platform/zip/zipresult.h"

// Restores from the viewer of archives whose records contradict each other, and of an
// intact bsdtar archive: the results name every entry not restored, never call a
// damaged archive's restore a success, and nothing is written that the records deny.

using namespace ZipTestTools;
using namespace ZipHeaderDamage;

namespace {

// The names the results' warnings give ("Warning: NAME: TEXT").
QSet<QString> warnedIn(const QStringList &results)
{
    QSet<QString> names;
    for (const QString &line : results)
        if (line.startsWith("Warning: "))
            names.insert(line.mid(9).section(": ", 0, 0));
    return names;
}

} // namespace

TEST_F(ViewerOperations, RestoreWritesNothingTheArchivesRecordsContradict)
{
    writeTree(src);
    // Small files of one size: their records are as long as each other, and an AES
    // archive keeps them without a CRC.
    writeFile(src + "/small/one.txt", "first!\n");
    writeFile(src + "/small/two.txt", "other!\n");
    const struct
    {
        const char *damage;
        QStringList command;
        QString password;
        std::function<QByteArray(const QByteArray &)> damaging;
        int lost; // files whose records disagree
    } cases[] = {
        {"local records swapped", {"7z", "a", "-tzip", "-mem=AES256", "-pTyped Secret"}, "Typed Secret",
         [](const QByteArray &bytes) { return swappedLocalRecords(bytes, "small/"); }, 2},
        {"a central name's byte", {"zip", "-q", "-r"}, {},
         [](const QByteArray &bytes) { return centralNameByte(bytes, "docs/c.txt"); }, 1},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        const QString archive = dir.filePath(QStringLiteral("archive%1.zip").arg(k));
        ASSERT_EQ(run(c.command[0], c.command.mid(1) + QStringList{archive, "."}, src).exitCode, 0);
        const QString intact = dir.filePath(QStringLiteral("intact%1").arg(k));
        ASSERT_EQ(run("7z", {"x", "-bd", "-bso0", "-p" + c.password, "-o" + intact, archive}).exitCode, 0);
        const QByteArray bytes = readFile(archive);
        const QByteArray damagedBytes = c.damaging(bytes);
        ASSERT_FALSE(damagedBytes.isEmpty());
        writeFile(archive, damagedBytes);
        open(archive);
        const QString out = dir.filePath(QStringLiteral("out%1").arg(k++));
        restore(out, [&](frmUnzip &dialog) { dialog.txtDefaultPassword->setText(c.password); });
        const Verdict verdict = judge(intact, out, centralNames(bytes), centralNames(damagedBytes), warnedIn(results));
        EXPECT_EQ(verdict.wrong, QStringList()) << results.join('\n').toStdString();
        EXPECT_EQ(verdict.silentlyLost, QStringList()) << results.join('\n').toStdString();
        EXPECT_EQ(verdict.whole, pathsBelow(src).size() - c.lost) << results.join('\n').toStdString();
        EXPECT_EQ(results.last(), "Unzipping incomplete: some files were not restored, or may be damaged; each is named above.");
    }
}

// bsdtar keeps the folder it archived as its first entry, "./": the restore folder
// itself, with nothing to do and nothing to warn of.
TEST_F(ViewerOperations, RestoreOfABsdtarArchiveIsASuccess)
{
    writeTree(src);
    const QString archive = dir.filePath("bsdtar.zip");
    ASSERT_EQ(run("bsdtar", {"-a", "-cf", archive, "."}, src).exitCode, 0);
    ASSERT_TRUE(centralNames(readFile(archive)).contains("./"));
    open(archive);
    const QString out = dir.filePath("out");
    restore(out);
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, 0)) << results.join('\n').toStdString();
    EXPECT_TRUE(results.filter(QRegularExpression("^Warning: ")).isEmpty());
    const ZipTestTools::Run diff = run("diff", {"-r", src, out});
    EXPECT_EQ(diff.exitCode, 0) << diff.output.toStdString();
}
