#include "vieweroperations.h"

#include "platform/zip/zipresult.h"

#include <QMessageBox>
#include <QStandardPaths>

// Archives as other systems leave them, opened in the viewer: a split set whose pieces a
// FAT or ISO 9660 medium shows in upper case, and names kept in Info-ZIP's Unicode path
// field. The viewer lists, tests and restores them as unzip and 7-Zip do.

using namespace ZipTestTools;

TEST_F(ViewerOperations, ASplitSetWhosePiecesShowInUpperCaseOpensTestsAndRestores)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
        GTEST_SKIP() << "zip is missing (scripts/install-deps.sh installs it)";
    writeTree(src);
    writeFile(src + "/big.bin", noise(150000, 9));
    const QString set = dir.filePath("set");
    QDir().mkpath(set);
    ASSERT_EQ(run("zip", {"-q", "-r", "-s", "64k", set + "/zs.zip", "."}, src).exitCode, 0);
    for (const QString &name : QDir(set).entryList(QDir::Files))
        ASSERT_TRUE(QFile::rename(set + u'/' + name, set + u'/' + name.toUpper()));
    ASSERT_EQ(QDir(set).entryList(QDir::Files), QStringList({"ZS.Z01", "ZS.Z02", "ZS.ZIP"}));
    // A disk asked for is refused: none is asked for when the pieces lie side by side.
    script.answerBoxes({QMessageBox::Cancel});

    open(set + "/ZS.ZIP");
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.value(0).text.toStdString();
    for (const QString &file : pathsBelow(src))
        EXPECT_GE(EntryRows::find(*viewer->lstMain, file), 0) << file.toStdString();
    keepResults();
    command("miATest");
    ASSERT_FALSE(results.isEmpty());
    EXPECT_EQ(results.last(), "Testing completed: " + ZipEngine::CodeText(0, 0)) << results.join('\n').toStdString();
    const QString out = dir.filePath("out");
    restore(out);
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, 0)) << results.join('\n').toStdString();
    const ZipTestTools::Run diff = run("diff", {"-r", src, out});
    EXPECT_EQ(diff.exitCode, 0) << diff.output.toStdString();
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.value(0).text.toStdString();
}

TEST_F(ViewerOperations, NamesInUnicodePathFieldsAreListedAndRestored)
{
    const QString archive = dir.filePath("windows.zip");
    // Made on Windows: `??.txt` in the name fields, what its code page could hold; the
    // last field was left from another name, its CRC does not hold.
    writeFile(archive, builtArchive({{"??.txt", "nihon\n", unicodePathField(QStringLiteral("日本.txt"), crcOf("??.txt"))},
                                     {"??.txt", "zhongwen\n", unicodePathField(QStringLiteral("中文.txt"), crcOf("??.txt"))},
                                     {"plain.txt", "renamed\n", unicodePathField(QStringLiteral("other-name.txt"), crcOf("plain.txt"))},
                                     {"stale.txt", "stale\n", unicodePathField(QStringLiteral("renamed.txt"), crcOf("stale.txt") ^ 1)}},
                                    0));
    open(archive);
    ListedEntriesView &list = *viewer->lstMain;
    EXPECT_EQ(list.rowCount(), 4);
    for (const QString &name : {QStringLiteral("日本.txt"), QStringLiteral("中文.txt"), QStringLiteral("other-name.txt"),
                                QStringLiteral("stale.txt")})
        EXPECT_GE(EntryRows::find(list, name), 0) << name.toStdString();

    const QString out = dir.filePath("out");
    restore(out);
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.value(0).text.toStdString(); // no file met another
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, 0)) << results.join('\n').toStdString();
    EXPECT_EQ(pathsBelow(out), QStringList({"other-name.txt", "stale.txt", "中文.txt", "日本.txt"}));
    EXPECT_EQ(readFile(out + QStringLiteral("/日本.txt")), "nihon\n");
    EXPECT_EQ(readFile(out + QStringLiteral("/中文.txt")), "zhongwen\n");
}
