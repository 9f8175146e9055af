// Restores of archives other tools and Pendrel wrote, damaged in their headers, through
// zipbench as a user's restore runs the engine: no file is written under a name or with
// data the archive's own records contradict, every file not restored is named, and the
// folder an archive holds as "./" is the extraction folder itself.
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "tests/testmain/testenvironment.h"
#include "zipheaderdamage.h"
#include "ziptesttools.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZipTestTools;
using namespace ZipHeaderDamage;

namespace {

const QString Password = QStringLiteral("secret");
constexpr int SourceFiles = 8; // the files of the tree every archive holds

struct Maker
{
    const char *name;
    // Run in the source tree: %1 is the archive, %2 Python, %3 zipbench.
    const char *command;
    bool aes = false;
};

const Maker Makers[] = {
    {"zip", "zip -q -r %1 ."},
    {"7z", "7z a -tzip -bd -bso0 %1 ."},
    {"7z aes", "7z a -tzip -mem=AES256 -psecret -bd -bso0 %1 .", true},
    {"python", "%2 -c \"import os, sys, zipfile\n"
               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
               "    for d, _, fs in sorted(os.walk('.')):\n"
               "        for f in sorted(fs): z.write(os.path.join(d, f))\" %1"},
    {"bsdtar", "bsdtar -a -cf %1 ."},
    {"pendrel", "%3 zip . %1"},
    {"pendrel aes", "%3 zip . %1 --password secret", true},
};

// What `zipbench extract` reported: its result code and the names its warnings gave.
struct Restored
{
    int result = -1;
    QSet<QString> warned;
    QString output;
};

Restored restoreByZipbench(const QString &archive, const QString &folder, const QString &password = {})
{
    QStringList args{QStringLiteral("extract"), archive, folder};
    if (!password.isEmpty())
        args << QStringLiteral("--password") << password;
    Restored restored;
    restored.output = run(zipbench(), args).output;
    static const QRegularExpression result(QStringLiteral("^extract: .* \\((\\d+)\\) in [0-9.]+ s$"));
    for (const QString &line : restored.output.split(u'\n')) {
        // "warning: NAME: TEXT" (no name of these archives holds ": ").
        if (line.startsWith(QStringLiteral("warning: ")))
            restored.warned.insert(line.mid(9).section(QStringLiteral(": "), 0, 0));
        else if (const QRegularExpressionMatch m = result.match(line); m.hasMatch())
            restored.result = m.captured(1).toInt();
    }
    return restored;
}

class ZipRestoreChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString root = path(QStringLiteral("src"));
        QByteArray notes;
        for (int i = 0; notes.size() < 600; ++i)
            notes += QStringLiteral("line %1 of the notes\n").arg(i, 3, 10, QChar(u'0')).toLatin1();
        writeFile(root + QStringLiteral("/docs/notes.md"), notes.left(600));
        writeFile(root + QStringLiteral("/docs/report.txt"), sampleText(200, 1));
        writeFile(root + QStringLiteral("/a.txt"), "hello\n");
        writeFile(root + QStringLiteral("/bin/r0.bin"), noise(3000, 7));
        // Small files of one size, whose records are as long as each other (and which an
        // AES archive keeps without a CRC).
        for (const char *word : {"alpha", "bravo", "delta", "gamma"})
            writeFile(root + QStringLiteral("/small/%1.txt").arg(QLatin1String(word)), QByteArray(word) + "!\n");
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString archiveBy(const Maker &maker)
    {
        const QString archive = path(QString::fromLatin1(maker.name).replace(u' ', u'-') + QStringLiteral(".zip"));
        const QString line = QString::fromLatin1(maker.command)
                                 .replace(QStringLiteral("%1"), archive)
                                 .replace(QStringLiteral("%2"), TestEnvironment::python())
                                 .replace(QStringLiteral("%3"), zipbench());
        const ZipTestTools::Run made = run(QStringLiteral("sh"), {QStringLiteral("-c"), line}, path(QStringLiteral("src")));
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return archive;
    }

    // `7z x` of the archive into a folder of its own.
    QString sevenZipExtract(const QString &archive, const QString &password)
    {
        const QString folder = archive + QStringLiteral("-7z");
        run(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-bd"), QStringLiteral("-p") + password,
                                   QStringLiteral("-o") + folder, archive});
        return folder;
    }

    // An archive the maker wrote, with its password and its files as `7z x` gives them.
    struct Written
    {
        QString archive;
        QString password;
        QString intact;
        QByteArray bytes;
    };
    Written written(const Maker &maker)
    {
        Written w;
        w.archive = archiveBy(maker);
        w.password = maker.aes ? Password : QString();
        w.intact = sevenZipExtract(w.archive, w.password);
        w.bytes = readFile(w.archive);
        return w;
    }

    QTemporaryDir m_dir;
};

// Records that contradict each other: a name changed in the central directory only, and
// two local records swapped (the small files of an AES archive carry no CRC to betray
// it). The entry is named, the restore does not say success, the other files come back.
TEST_F(ZipRestoreChecks, NothingIsWrittenThatTheArchivesRecordsContradict)
{
    for (const Maker &maker : Makers) {
        SCOPED_TRACE(maker.name);
        const auto [archive, password, intact, bytes] = written(maker);
        const struct
        {
            const char *damage;
            QByteArray bytes;
        } cases[] = {
            {"central-name", centralNameByte(bytes, "notes.md")},
            {"local-swap", swappedLocalRecords(bytes, "small/")},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.damage);
            ASSERT_FALSE(c.bytes.isEmpty());
            const QString damaged = archive + QStringLiteral("-") + QLatin1String(c.damage) + QStringLiteral(".zip");
            writeFile(damaged, c.bytes);
            const QList<QByteArray> before = centralNames(bytes);
            const QList<QByteArray> after = centralNames(c.bytes);
            const Verdict theirs = judge(intact, sevenZipExtract(damaged, password), before, after, {});
            const QString folder = damaged + QStringLiteral("-ours");
            const Restored restored = restoreByZipbench(damaged, folder, password);
            const Verdict ours = judge(intact, folder, before, after, restored.warned);
            EXPECT_EQ(ours.wrong, QStringList()) << restored.output.toStdString();
            EXPECT_EQ(ours.silentlyLost, QStringList()) << restored.output.toStdString();
            EXPECT_TRUE(restored.result == ZipResult::CompletedWithErrors) << restored.output.toStdString();
            EXPECT_GE(ours.whole, theirs.whole);
        }
    }
}

// A split set is checked entry by entry as it is read, as an archive of one file is: a
// name changed in the directory (in the last piece) costs that entry alone, named, and
// not the set.
TEST_F(ZipRestoreChecks, ASplitSetIsCheckedEntryByEntry)
{
    writeFile(path(QStringLiteral("src/bin/big.bin")), noise(200000, 11));
    const Maker makers[] = {
        {"zip split", "zip -q -r -s 64k %1 ."},
        {"pendrel split", "%3 zip . %1 --split 65536"},
    };
    for (const Maker &maker : makers) {
        SCOPED_TRACE(maker.name);
        const QString archive = archiveBy(maker);
        ASSERT_TRUE(QFileInfo::exists(archive.chopped(3) + QStringLiteral("z01")));
        const QString intact = sevenZipExtract(archive, {});
        const QByteArray last = readFile(archive);
        const QByteArray damagedLast = centralNameByte(last, "notes.md");
        ASSERT_FALSE(damagedLast.isEmpty());
        writeFile(archive, damagedLast);
        const QString folder = archive + QStringLiteral("-ours");
        const Restored restored = restoreByZipbench(archive, folder);
        const Verdict ours = judge(intact, folder, centralNames(last), centralNames(damagedLast), restored.warned);
        EXPECT_EQ(ours.wrong, QStringList()) << restored.output.toStdString();
        EXPECT_EQ(ours.silentlyLost, QStringList()) << restored.output.toStdString();
        EXPECT_EQ(ours.whole, SourceFiles);
        EXPECT_EQ(restored.result, ZipResult::CompletedWithErrors) << restored.output.toStdString();
    }
}

// A damaged attribute byte (0xFF: every MS-DOS bit, the folder's too) leaves a file a
// file: an entry made on Unix is typed by its mode, and one made elsewhere that holds
// data never becomes a folder.
TEST_F(ZipRestoreChecks, AFileWhoseAttributeByteIsDamagedIsRestoredAsAFile)
{
    std::vector<Maker> makers(std::begin(Makers), std::end(Makers));
    makers.push_back({"python on ms-dos", "%2 -c \"import os, sys, zipfile\n"
                                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                          "    for d, _, fs in sorted(os.walk('.')):\n"
                                          "        for f in sorted(fs):\n"
                                          "            i = zipfile.ZipInfo(os.path.join(d, f)[2:])\n"
                                          "            i.create_system = 0\n"
                                          "            i.external_attr = 0x20\n"
                                          "            z.writestr(i, open(os.path.join(d, f), 'rb').read())\" %1"});
    for (const Maker &maker : makers) {
        SCOPED_TRACE(maker.name);
        const auto [archive, password, intact, bytes] = written(maker);
        const QByteArray damagedBytes = attributeByte(bytes, "notes.md", char(0xff));
        ASSERT_FALSE(damagedBytes.isEmpty());
        const QString damaged = archive + QStringLiteral("-attribute.zip");
        writeFile(damaged, damagedBytes);
        const QString folder = damaged + QStringLiteral("-ours");
        const Restored restored = restoreByZipbench(damaged, folder, password);
        const Verdict ours = judge(intact, folder, centralNames(bytes), centralNames(damagedBytes), restored.warned);
        EXPECT_EQ(ours.wrong, QStringList()) << restored.output.toStdString();
        EXPECT_EQ(ours.whole, SourceFiles);
        EXPECT_EQ(restored.result, ZipResult::Success) << restored.output.toStdString();
    }
}

// bsdtar stores the folder it archived as "./": that is the extraction folder itself,
// already there, and no warning. So are "." and "./." (a folder by their mode).
TEST_F(ZipRestoreChecks, TheFolderItselfLeavesNothingToDo)
{
    const Maker bsdtar = Makers[4];
    ASSERT_STREQ(bsdtar.name, "bsdtar");
    const QString archive = archiveBy(bsdtar);
    ASSERT_TRUE(centralNames(readFile(archive)).contains("./"));
    const QString intact = sevenZipExtract(archive, {});
    const QString folder = path(QStringLiteral("bsdtar-ours"));
    const Restored restored = restoreByZipbench(archive, folder);
    EXPECT_EQ(restored.result, ZipResult::Success) << restored.output.toStdString();
    EXPECT_TRUE(restored.warned.isEmpty());
    const Verdict ours = judge(intact, folder, {}, {}, {});
    EXPECT_EQ(ours.whole, SourceFiles);
    EXPECT_EQ(ours.wrong, QStringList());

    const QString dots = path(QStringLiteral("dots.zip"));
    const ZipTestTools::Run made = run(TestEnvironment::python(),
                         {QStringLiteral("-c"),
                          QStringLiteral("import sys, zipfile\n"
                                         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                         "    for name in ('./', '.', './.', './sub/'):\n"
                                         "        i = zipfile.ZipInfo(name)\n"
                                         "        i.create_system = 3\n"
                                         "        i.external_attr = 0o40755 << 16\n"
                                         "        z.writestr(i, b'')\n"
                                         "    z.writestr('./sub/f.txt', b'in sub\\n')\n"
                                         "    z.writestr('././g.txt', b'at the top\\n')\n"),
                          dots});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString dotsFolder = path(QStringLiteral("dots"));
    const Restored fromDots = restoreByZipbench(dots, dotsFolder);
    EXPECT_EQ(fromDots.result, ZipResult::Success) << fromDots.output.toStdString();
    EXPECT_TRUE(fromDots.warned.isEmpty());
    EXPECT_EQ(readFile(dotsFolder + QStringLiteral("/sub/f.txt")), "in sub\n");
    EXPECT_EQ(readFile(dotsFolder + QStringLiteral("/g.txt")), "at the top\n");
    EXPECT_EQ(QDir(dotsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"g.txt", "sub"}));
}

} // namespace
