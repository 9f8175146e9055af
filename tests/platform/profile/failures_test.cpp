#include "platform/profile/inifile.h"
#include "tests/testmain/filesizelimit.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A configuration of about the given size: a section of numbered entries.
QByteArray configuration(qsizetype size)
{
    QByteArray text = "[Entries]\n";
    for (int number = 1; text.size() < size; ++number)
        text += QByteArray::number(number) + "=/home/user/Documents/folder number " + QByteArray::number(number) + '\n';
    return text;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

class ProfileFailures : public ::testing::Test
{
protected:
    // Reached by another user where a test makes him act in it.
    TestEnvironment::ReachableFolder dir;
    QString file(const QString &name = QStringLiteral("a.ZVB")) const { return dir.filePath(name); }
};

// Under a file-size limit the new text cannot be written whole: every way of saving
// fails, and the old file stays byte for byte, whether the text fits Qt's write buffer
// or not, and nothing is left beside it.
TEST_F(ProfileFailures, SaveTheDiskRefusesKeepsTheOldFile)
{
    struct Case { const char *name; qsizetype oldSize, newSize; rlim_t limit; };
    const Case cases[] = {
        {"small", 200, 1000, 500},
        {"small, no room at all", 200, 1000, 0},
        {"large", 60000, 200000, 100000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file();
        const QByteArray before = configuration(c.oldSize);
        writeBytes(path, before);
        IniFile grown = IniFile::load(path);
        ASSERT_TRUE(grown.setValue("More", "Text", QString(c.newSize, u'x')));
        {
            FileSizeLimit limit(c.limit);
            EXPECT_FALSE(grown.save(path));
            EXPECT_FALSE(Profile::writeString(path, "More", "Text", QString(c.newSize, u'x')));
        }
        EXPECT_EQ(readBytes(path), before);
        EXPECT_EQ(filesIn(dir.path()), QStringList{"a.ZVB"});
    }
}

// A write needs the whole file: when it cannot be read whole the write fails and the
// file is left as it was. Only a missing file starts a new, empty document.
TEST_F(ProfileFailures, WritesNeverSaveOverAFileTheyCouldNotRead)
{
    // A link loop.
    const QString loop = file("loop.ZVB");
    ASSERT_TRUE(QFile::link(file("other.ZVB"), loop));
    ASSERT_TRUE(QFile::link(loop, file("other.ZVB")));
    // A read error half way through (see readfault.cpp).
    const QString faulty = file("faulty.ZVB");
    const QByteArray faultyBefore = configuration(200000);
    writeBytes(faulty, faultyBefore);
    // Larger than any configuration file may be.
    const QString huge = file("huge.ZVB");
    writeBytes(huge, "[A]\nx=1\n");
    ASSERT_TRUE(QFile::resize(huge, IniFile::MaxFileSize + 1));

    qputenv("PENDREL_READ_FAULT", "faulty.ZVB");
    for (const QString &path : {loop, faulty, huge}) {
        SCOPED_TRACE(path.toStdString());
        IniFile::LoadResult result;
        EXPECT_TRUE(IniFile::load(path, &result).sections().isEmpty());
        EXPECT_EQ(result, IniFile::LoadResult::Unreadable);
        EXPECT_FALSE(Profile::writeString(path, "A", "y", "2"));
        EXPECT_FALSE(Profile::deleteKey(path, "A", "x"));
        EXPECT_FALSE(Profile::deleteSection(path, "A"));
        EXPECT_FALSE(Profile::rewrite(path, Profile::Missing::Create, [](IniFile &) { return true; }));
    }
    qunsetenv("PENDREL_READ_FAULT");
    EXPECT_EQ(QFileInfo(loop).symLinkTarget(), file("other.ZVB"));
    EXPECT_EQ(readBytes(faulty), faultyBefore);
    EXPECT_EQ(QFileInfo(huge).size(), IniFile::MaxFileSize + 1);
    EXPECT_EQ(Profile::readString(faulty, "Entries", "1"), "/home/user/Documents/folder number 1");

    IniFile::LoadResult result;
    IniFile::load(file("missing.ZVB"), &result);
    EXPECT_EQ(result, IniFile::LoadResult::Missing);
    EXPECT_TRUE(Profile::deleteKey(file("missing.ZVB"), "A", "x"));
    EXPECT_FALSE(QFile::exists(file("missing.ZVB")));
    EXPECT_TRUE(Profile::writeString(file("missing.ZVB"), "A", "x", "1"));
}

// A file its owner may write but not read (mode 0200): a write fails and the file keeps
// its text.
TEST_F(ProfileFailures, WriteOnlyFileIsNotOverwritten)
{
    const QString path = file();
    const QByteArray before = "[A]\nx=1\ny=2\n";
    writeBytes(path, before);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0200), 0);
    const auto writesFail = [path] {
        return !Profile::writeString(path, "A", "z", "3") && !Profile::deleteKey(path, "A", "x")
            && !Profile::deleteSection(path, "A");
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(writesFail());
    } else {
        // The folder and the file belong to nobody, who then runs the writes (root reads
        // and writes every file whatever its mode).
        for (const QString &owned : {dir.path(), path})
            ASSERT_TRUE(TestEnvironment::giveToUser(owned));
        EXPECT_TRUE(TestEnvironment::holdsAsOrdinaryUser(writesFail));
    }
    EXPECT_EQ(readBytes(path), before);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0200u);
}

// Another user who can write the folder a configuration is saved into puts a link at its
// name, to a file of the saving user. In a folder of mode 1777 and in one of mode 777 the
// save fails and the file behind the link stays as it was; the link stays too. A link in
// the user's own folder is the user's and is saved through.
TEST_F(ProfileFailures, ALinkAnotherUserPlantedIsNeverSavedThrough)
{
    const QString precious = file("precious.ZVB");
    const QByteArray kept = "[Mine]\nkept=1\n";
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const struct
    {
        const char *what;
        mode_t mode;
        bool followed;
    } cases[] = {
        {"1777", 01777, false},
        {"777", 0777, false},
        {"the user's own folder", 0700, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(precious, kept);
        const QString folder = dir.filePath(QString::number(c.mode, 8));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        const QString name = folder + "/Data.ZVB";
        // Run as root, the link is planted by a second user where that user may write.
        const bool byOtherUser = geteuid() == 0 && c.mode != 0700;
        const QStringList link = {"ln", "-s", precious, name};
        const QStringList command = byOtherUser ? TestEnvironment::asOrdinaryUser(link, 65533) : link;
        ASSERT_FALSE(command.isEmpty()) << "no program can be run as another user here";
        QProcess planter;
        planter.start(command.first(), command.mid(1));
        ASSERT_TRUE(planter.waitForFinished(20000) && planter.exitCode() == 0)
            << planter.readAllStandardError().constData();

        IniFile ini;
        ASSERT_TRUE(ini.setValue("Theirs", "taken", "1"));
        EXPECT_EQ(ini.save(name), c.followed);
        EXPECT_EQ(Profile::writeString(name, "Theirs", "taken", "2"), c.followed);
        EXPECT_EQ(readBytes(precious) == kept, !c.followed) << readBytes(precious).constData();
        EXPECT_TRUE(QFileInfo(name).isSymLink());
        EXPECT_EQ(filesIn(folder), QStringList{"Data.ZVB"});
    }
}

// Only regular files are read: a FIFO does not block and a device is not read without
// end, also through a link. They read as empty, and a write refuses the FIFO and the
// folder (the device is only ever read here: a faulty write would replace it).
TEST_F(ProfileFailures, OnlyRegularFilesAreRead)
{
    const QString fifo = file("fifo.ZVB");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = file("zero.ZVB");
    ASSERT_TRUE(QFile::link("/dev/zero", zeroLink));
    for (const QString &path : {fifo, QStringLiteral("/dev/zero"), zeroLink, dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        const auto start = std::chrono::steady_clock::now();
        IniFile::LoadResult result;
        EXPECT_TRUE(IniFile::load(path, &result).sections().isEmpty());
        EXPECT_EQ(result, IniFile::LoadResult::Unreadable);
        EXPECT_EQ(Profile::readString(path, "A", "x"), "");
        // Guards a read without end.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(TestEnvironment::HangGuardMilliseconds));
    }
    for (const QString &path : {fifo, dir.path()})
        EXPECT_FALSE(Profile::writeString(path, "A", "x", "1"));
    EXPECT_FALSE(QFileInfo(fifo).isFile());
}

// A file of blank lines takes memory in proportion to its size, not a record per line.
TEST_F(ProfileFailures, BlankLinesTakeMemoryInProportion)
{
    constexpr qsizetype Size = 2 * 1024 * 1024;
    const QString path = file();
    writeBytes(path, QByteArray(Size / 2, '\n') + QByteArray(Size / 2, '\r'));
    // Blocks on the heap and blocks mapped on their own both count: which one a large
    // block becomes depends on what earlier tests freed.
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    const qint64 before = inUse();
    const IniFile ini = IniFile::load(path);
    const qint64 held = inUse() - before;
    // A record per line would take tens of bytes for each of the two million lines.
    EXPECT_LT(held, qint64(6 * Size)) << held << " bytes held";
    EXPECT_TRUE(ini.sections().isEmpty());
}

} // namespace
