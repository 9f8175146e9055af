/*
 * Runs clsSort on real temporary folders and compares the paths it returns with the expected names
 * in order. The first test takes its expected order from the system's sort program, so the
 * ordering rule is checked independently of clsSort. The second covers patterns, folders and empty
 * results, and the third compares repeated listings of many files with clsSort's own comparison.
 */
#include "program/store/clssort.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void touch(const QString &path)
{
    QFile(path).open(QIODevice::WriteOnly);
}

QStringList listedNames(const QStringList &paths, const QString &folder)
{
    QStringList result;
    for (const QString &path : paths) {
        EXPECT_TRUE(path.startsWith(folder + '/')) << path.toStdString();
        result << path.mid(folder.size() + 1);
    }
    return result;
}

TEST(clsSort, FileListOrdersAsCaseFoldedSort)
{
    QTemporaryDir dir;
    // Folding to upper case puts "[" and "_" after "Z", while folding to lower case would put them
    // before "a", so these names tell the two rules apart.
    const QStringList files = {"b.ZVT", "A.ZVT", "C.ZVT", "_x.ZVT", "Zeta.ZVT", "9.ZVT", "ab.zvt",
                               "a.ZVT", "[.ZVT", "~.ZVT", "abc.ZVT", "Ab.ZVT", "q.txt", ".hidden.ZVT"};
    for (const QString &f : files)
        touch(dir.filePath(f));
    QDir(dir.path()).mkdir("folder.ZVT");

    const QStringList listed = listedNames(clsSort().FileList(dir.path(), "*.ZVT"), dir.path());

    QStringList expected = files;
    expected.removeAll("q.txt");
    expected.removeAll(".hidden.ZVT");
    QProcess sort;
    // In the C locale sort -f compares bytes after folding to upper case and settles ties by the
    // original bytes, so "A.ZVT" comes before "a.ZVT". Another locale could order punctuation
    // differently.
    sort.setProcessEnvironment([] { auto e = QProcessEnvironment::systemEnvironment(); e.insert("LC_ALL", "C"); return e; }());
    sort.start("sort", {"-f"});
    sort.write(expected.join('\n').toUtf8() + '\n');
    // sort prints nothing until its input ends, so the channel must be closed before the wait.
    sort.closeWriteChannel();
    ASSERT_TRUE(sort.waitForFinished());
    const QStringList sorted = QString::fromUtf8(sort.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(listed, sorted);
    EXPECT_LT(listed.indexOf("Zeta.ZVT"), listed.indexOf("_x.ZVT")); // "_" sorts after "Z"
    EXPECT_LT(listed.indexOf("9.ZVT"), listed.indexOf("A.ZVT"));
}

TEST(clsSort, PatternsFoldersAndEdgeCases)
{
    QTemporaryDir dir;
    for (const char *f : {"one", "Two.txt", "three.TXT"})
        touch(dir.filePath(f));
    QDir(dir.path()).mkdir("sub");
    QDir(dir.path()).mkdir("Another");
    QDir(dir.path()).mkdir(".hiddendir");
    QDir(dir.path()).mkdir("locked");
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);

    // An empty pattern lists every entry; a folder with a further attribute counts as a file.
    EXPECT_EQ(listedNames(clsSort().FileList(dir.path(), ""), dir.path()), QStringList({"locked", "one", "three.TXT", "Two.txt"}));
    EXPECT_EQ(listedNames(clsSort().FileList(dir.path(), "*.*"), dir.path()), QStringList({"locked", "one", "three.TXT", "Two.txt"}));
    EXPECT_EQ(listedNames(clsSort().FileList(dir.path(), "*.txt"), dir.path()), QStringList({"three.TXT", "Two.txt"}));
    // The hidden folder is left out, and so is the locked one, which the file listings above
    // returned.
    EXPECT_EQ(listedNames(clsSort().DirectoryList(dir.path()), dir.path()), QStringList({"Another", "sub"}));
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A trailing separator is kept, so the paths carry two in a row and still work.
    const QStringList doubled = clsSort().FileList(dir.path() + '/', "one");
    ASSERT_EQ(doubled.size(), 1);
    EXPECT_EQ(doubled[0], dir.path() + "//one");
    EXPECT_TRUE(QFile::exists(doubled[0]));

    EXPECT_TRUE(clsSort().FileList(dir.filePath("missing"), "").isEmpty());
    EXPECT_TRUE(clsSort().FileList(dir.path(), "*.none").isEmpty());
}

TEST(clsSort, ManyEntriesSortTheSameEveryTime)
{
    QTemporaryDir dir;
    QStringList expected;
    for (int i = 0; i < 200; ++i) {
        // 7919 shares no factor with 1000, so the 200 names are distinct and are created out of
        // order: i = 1 gives f919.ZVT, i = 2 gives f838.ZVT.
        const QString name = QStringLiteral("f%1.ZVT").arg((i * 7919) % 1000, 3, 10, QChar('0'));
        touch(dir.filePath(name));
        expected << name;
    }
    std::sort(expected.begin(), expected.end(), clsSort::lessThan);
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(listedNames(clsSort().FileList(dir.path(), "*.zvt"), dir.path()), expected);
}

} // namespace
