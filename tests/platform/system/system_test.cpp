/*
 * Checks the platform layer against the real system: environment variables, time zone, file modes
 * and marks, mounts, D-Bus and thread priority. Expected values come from fixed tables, from the
 * test environment's helpers, or from a second source such as `df` or `getpriority`. Several tests
 * change state that belongs to the whole process (environment variables, the installed drive
 * provider, the priority class) and put it back at their end. They use EXPECT for the checks in
 * between, so that a failed one still reaches the lines that restore. File tests work in temporary
 * folders and skip where the archive mark cannot be stored.
 */
#include "platform/clock/clock.h"
#include "platform/system/apppath.h"
#include "platform/system/driveinfo.h"
#include "platform/system/fileattributes.h"
#include "platform/system/localtimezone.h"
#include "platform/system/powermanager.h"
#include "platform/system/processpriority.h"
#include "platform/system/shellopen.h"
#include "platform/system/shownsize.h"
#include "tests/testmain/fakedrives.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testdriveinfo.h"
#include "tests/testmain/testenvironment.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ctime>
#include <unistd.h>

namespace {

TEST(AppPath, ProgramFolderFollowsPendrelHome)
{
    EXPECT_EQ(AppPath::programFolder(), TestEnvironment::programFolder());
    const QByteArray saved = qgetenv("PENDREL_HOME");
    // A trailing slash must not survive into the result; otherwise the folder would compare
    // unequal and "Log" would be joined after a double slash.
    qputenv("PENDREL_HOME", saved + "/");
    EXPECT_EQ(AppPath::programFolder(), TestEnvironment::programFolder());
    EXPECT_EQ(AppPath::inProgramFolder("Log"), TestEnvironment::programFolder() + "/Log");
    qunsetenv("PENDREL_HOME");
    // The test binary's folder is writable, as in the build tree.
    EXPECT_EQ(AppPath::programFolder(), AppPath::resourceFolder());
    // The variable belongs to the whole process, so the saved value goes back for whatever runs
    // next.
    qputenv("PENDREL_HOME", saved);
}

TEST(LocalTimeZone, SystemZoneReadOnceAndAChosenZoneKept)
{
    // Whether TZ was set is kept apart from its value, because qgetenv gives an empty array both
    // for an unset and for an empty variable, and the two mean different things to the C library.
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    const QByteArray saved = qgetenv("TZ");
    // One instant in each half of the year, so that a zone with daylight saving is compared at
    // both of its offsets.
    const QDateTime summer(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    const QDateTime winter(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

    // The offsets are taken with TZ unset, before readOnce() sets it, so they are the system
    // zone's own and serve as the baseline for the two comparisons after the call.
    qunsetenv("TZ");
    const int summerOffset = summer.toLocalTime().offsetFromUtc();
    const int winterOffset = winter.toLocalTime().offsetFromUtc();
    LocalTimeZone::readOnce();
    // The leading colon makes the C library read the zone from the named file. With TZ set, glibc
    // need not look at /etc/localtime again for each conversion.
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    EXPECT_EQ(summer.toLocalTime().offsetFromUtc(), summerOffset);
    EXPECT_EQ(winter.toLocalTime().offsetFromUtc(), winterOffset);

    // POSIX counts offsets westward, so "XST-3" lies three hours east of UTC: 3 * 3600 = 10800
    // seconds. A value that is already set must pass through readOnce() unchanged.
    qputenv("TZ", "XST-3");
    LocalTimeZone::readOnce();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("XST-3"));
    EXPECT_EQ(winter.toLocalTime().offsetFromUtc(), 3 * 3600);

    if (wasSet)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    // Changing the variable alone does not update the zone data the C library already holds;
    // tzset() makes it read TZ again.
    tzset();
}

TEST(FileAttributes, DerivedFromTheFileSystem)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.txt");
    const QString hidden = dir.filePath(".hidden");
    // The unnamed QFile is destroyed at the end of the statement, which closes it and leaves an
    // empty file behind.
    QFile(file).open(QIODevice::WriteOnly);
    QFile(hidden).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("sub");

    EXPECT_EQ(FileAttributes::get(dir.filePath("none")), -1);
    EXPECT_EQ(FileAttributes::get(dir.filePath("sub")), FileAttributes::Directory);
    // The archive bit is masked out because a new file may carry it; what remains must be exactly
    // Normal.
    EXPECT_EQ(FileAttributes::get(file) & ~FileAttributes::Archive, FileAttributes::Normal);
    EXPECT_TRUE(FileAttributes::get(hidden) & FileAttributes::Hidden);

    ASSERT_TRUE(FileAttributes::set(file, FileAttributes::ReadOnly | FileAttributes::Archive));
    EXPECT_TRUE(FileAttributes::get(file) & FileAttributes::ReadOnly);
    // set() replaces the attributes and does not add to them: leaving ReadOnly out of the value
    // makes the file writable again.
    ASSERT_TRUE(FileAttributes::set(file, FileAttributes::Archive));
    EXPECT_FALSE(FileAttributes::get(file) & FileAttributes::ReadOnly);
}

TEST(FileAttributes, ArchiveClearedUntilTheFileChanges)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.txt");
    {
        // The inner block destroys the QFile, so the buffered bytes are written and the file is
        // closed before its attributes are read.
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("one");
    }
    EXPECT_TRUE(FileAttributes::get(file) & FileAttributes::Archive);
    // The first attempt to clear the mark also serves as the probe for extended attributes: where
    // it fails, the rest has nothing to test.
    if (!FileAttributes::setArchive(file, false))
        GTEST_SKIP() << "no extended attributes on " << dir.path().toStdString();
    EXPECT_FALSE(FileAttributes::get(file) & FileAttributes::Archive);
    {
        QFile f(file);
        f.open(QIODevice::Append);
        f.write("two");
        f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    }
    EXPECT_TRUE(FileAttributes::get(file) & FileAttributes::Archive);
    ASSERT_TRUE(FileAttributes::setArchive(file, false));
    // Here the mark returns by request, with no change to the content in between.
    ASSERT_TRUE(FileAttributes::setArchive(file, true));
    EXPECT_TRUE(FileAttributes::get(file) & FileAttributes::Archive);
}

// The mark is read from the file at the name itself: a link there does not lend
// it the mark of the file it leads to, and a named pipe is never waited on.
TEST(FileAttributes, TheMarkIsReadFromTheFileAtTheNameNeverThroughALink)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("kept.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("one");
    }
    // With the mark cleared on the target, the archive bit tells the two apart: a link that
    // reported its target's state would show it as unchanged.
    if (!FileAttributes::setArchive(file, false))
        GTEST_SKIP() << "no extended attributes on " << dir.path().toStdString();
    ASSERT_TRUE(QFile::link(file, dir.filePath("link.txt")));
    // Opening a pipe for reading normally blocks until a writer appears, so a get() that opened it
    // that way would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    const struct
    {
        const char *name;
        bool changed;
    } cases[] = {{"kept.txt", false}, {"link.txt", true}, {"pipe", true}};
    for (const auto &c : cases) {
        const int attributes = FileAttributes::get(dir.filePath(c.name));
        // A failure is -1, which has all bits set and would pass the archive check for the link
        // and the pipe, so it is ruled out before the mask is applied.
        ASSERT_GE(attributes, 0) << c.name;
        EXPECT_EQ((attributes & FileAttributes::Archive) != 0, c.changed) << c.name;
    }
}

// A link at the name is left as it is: neither the mode nor the mark of the file it
// leads to is changed through it.
TEST(FileAttributes, NothingIsChangedThroughALink)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("target.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("one");
    }
    if (!FileAttributes::setArchive(file, true))
        GTEST_SKIP() << "no extended attributes on " << dir.path().toStdString();
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(file, link));
    const QFileDevice::Permissions permissions = QFile::permissions(file);
    // Both calls ask for the opposite of what the target has (marked, writable), so a change that
    // leaked through the link would show in the two comparisons below.
    EXPECT_FALSE(FileAttributes::setArchive(link, false));
    EXPECT_FALSE(FileAttributes::set(link, FileAttributes::ReadOnly));
    EXPECT_EQ(FileAttributes::get(file), FileAttributes::Archive);
    EXPECT_EQ(QFile::permissions(file), permissions);
}

TEST(FileAttributes, ReadOnlyFileTakesAndLosesTheArchiveMarkAsItsOwner)
{
    TestEnvironment::ReachableFolder dir;
    const QString file = dir.filePath("kept.txt");
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("one");
    }
    if (!FileAttributes::setArchive(file, false))
        GTEST_SKIP() << "no extended attributes on " << dir.path().toStdString();
    // The mark is put back first, so that the set() below really has one to remove.
    ASSERT_TRUE(FileAttributes::setArchive(file, true));
    // Checked as an ordinary owner: root may change any file's attributes.
    if (geteuid() == 0) {
        for (const QString &owned : {dir.path(), file})
            ASSERT_TRUE(TestEnvironment::giveToUser(owned));
    }
    EXPECT_TRUE(TestEnvironment::holdsAsOrdinaryUser([&file] {
        // ReadOnly without Archive has to drop the mark and the write permission in one call. The
        // next step then adds the mark to a file that is already read-only, where the owner no
        // longer has write permission.
        const bool marked = FileAttributes::set(file, FileAttributes::ReadOnly)
            && FileAttributes::get(file) == FileAttributes::ReadOnly;
        const bool changed = FileAttributes::setArchive(file, true)
            && FileAttributes::get(file) == (FileAttributes::ReadOnly | FileAttributes::Archive);
        return marked && changed;
    }));
}

TEST(ShellOpen, TheDesktopIsHandedTheFileItself)
{
    const QString cwd = QDir::currentPath();
    struct Case { QString path; QString file; };
    // Read as URL text, "//tmp" would name a host, "#" and "?" would start a fragment and a query,
    // and "%20" would become a blank. Names starting with a dash come back as absolute paths, so a
    // program given them cannot take them for options.
    const Case cases[] = {
        {"//tmp/x.txt", "/tmp/x.txt"},
        {"/tmp//a b#c?d%20.txt", "/tmp/a b#c?d%20.txt"},
        {"-rf", cwd + "/-rf"},
        {"--help x.txt", cwd + "/--help x.txt"},
    };
    for (const Case &c : cases) {
        const QUrl url = ShellOpen::urlFor(c.path);
        EXPECT_TRUE(url.isLocalFile()) << c.path.toStdString();
        EXPECT_TRUE(url.host().isEmpty()) << c.path.toStdString();
        // Three slashes mean an empty host followed by an absolute path.
        EXPECT_TRUE(url.toEncoded().startsWith("file:///")) << c.path.toStdString();
        EXPECT_EQ(url.toLocalFile(), c.file) << c.path.toStdString();
    }
}

TEST(PowerManager, SystemManagerCannotReachLogindUnderTest)
{
    // Checked before asking, so a broken guard fails here instead of powering off.
    ASSERT_FALSE(QDBusConnection::systemBus().isConnected());
    LogindPowerManager system;
    EXPECT_FALSE(system.exitSession(PowerManager::Shutdown));
    EXPECT_FALSE(system.exitSession(PowerManager::Shutdown | PowerManager::Force));
}

TEST(DriveInfo, KindFollowsTheFileSystemType)
{
    struct Case { const char *type; bool removable; DriveInfo::Kind kind; };
    // The type outranks the removable flag where it says enough: "udf" is a CdRom even when not
    // removable. An empty type gives Unknown.
    const Case cases[] = {
        {"ext4", false, DriveInfo::Fixed},     {"vfat", true, DriveInfo::Removable},
        {"nfs", false, DriveInfo::Remote},     {"nfs4", false, DriveInfo::Remote},
        {"cifs", false, DriveInfo::Remote},    {"fuse.sshfs", false, DriveInfo::Remote},
        {"iso9660", true, DriveInfo::CdRom},   {"udf", false, DriveInfo::CdRom},
        {"tmpfs", false, DriveInfo::RamDisk},  {"", false, DriveInfo::Unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classifyDrive(c.type, c.removable), c.kind) << c.type;
}

TEST(DriveInfo, PathBelongsToTheLongestContainingMount)
{
    auto fake = std::make_unique<FakeDrives>();
    // "/media/usb" is also a textual prefix of "/media/usb2" and "/media/usbx", so a plain prefix
    // comparison would go wrong. Only whole path components count, which leaves "/media/usbx" to
    // the root mount.
    for (const char *root : {"/", "/media/usb", "/media/usb2"}) {
        DriveInfo d;
        d.rootPath = root;
        fake->list.append(d);
    }
    TestDriveInfo::install(std::move(fake));
    const auto &provider = DriveInfoProvider::instance();
    EXPECT_EQ(provider.driveFor("/media/usb/a/b").rootPath, "/media/usb");
    EXPECT_EQ(provider.driveFor("/media/usb2").rootPath, "/media/usb2");
    EXPECT_EQ(provider.driveFor("/media/usbx").rootPath, "/");
    // The provider is shared by the process; the fake has to go before the next test compares real
    // mounts with df.
    TestDriveInfo::install(nullptr);
}

TEST(DriveInfo, SystemProviderAgreesWithDf)
{
    // The path does not exist, yet it must still resolve to the mount that would hold it.
    const DriveInfo drive = DriveInfoProvider::instance().driveFor(TestEnvironment::root() + "/not/yet");
    QProcess df;
    df.start("df", {"-B1", "--output=target,size", TestEnvironment::root()});
    ASSERT_TRUE(df.waitForFinished());
    const QStringList fields = QString::fromLocal8Bit(df.readAllStandardOutput()).split('\n').value(1).simplified().split(' ');
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(drive.rootPath, fields[0]);
    EXPECT_EQ(drive.bytesTotal, fields[1].toLongLong());
    EXPECT_NE(drive.kind, DriveInfo::NoRootDir);
}

// Sizes a message puts side by side read apart: in megabytes while those differ, each in
// bytes where two would read alike.
TEST(ShownSize, SizesSideBySideReadApart)
{
    const QLocale locale;
    const auto megabytes = [&locale](double value) { return locale.toString(value, 'f', 1) + " MB"; };
    const auto bytes = [&locale](qint64 value) { return locale.toString(value) + " bytes"; };
    struct Case
    {
        const char *name;
        QList<qint64> sizes;
        QStringList shown;
    };
    // 330186 and 282624 bytes are about 0.31 and 0.27 MB, both shown as 0.3, so they fall back to
    // bytes. 47562 alone would read 0.0 MB, but one clash switches the whole list. Equal sizes
    // stay alike even in bytes, and a single byte takes the singular.
    const Case cases[] = {
        {"apart in megabytes", {qint64(3) << 20, qint64(1) << 20}, {megabytes(3), megabytes(1)}},
        {"alike in megabytes", {330186, 282624}, {bytes(330186), bytes(282624)}},
        {"two of three alike", {330186, 282624, 47562}, {bytes(330186), bytes(282624), bytes(47562)}},
        {"one byte", {1, 1}, {locale.toString(1) + " byte", locale.toString(1) + " byte"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownSize::apart(c.sizes), c.shown);
    }
}

TEST(ProcessPriority, WorkersTakeTheNiceValueOfTheClass)
{
    // An unknown class is refused and leaves the current one as it was.
    EXPECT_FALSE(ProcessPriority::setClass(12345));
    EXPECT_EQ(ProcessPriority::currentClass(), ProcessPriority::Normal);
    ASSERT_TRUE(ProcessPriority::setClass(ProcessPriority::Idle));
    // Lies outside the nice range of -20 to 19, so a worker that never stored its result cannot
    // pass for one that did.
    int nice = -100;
    QThread *worker = QThread::create([&nice] {
        ProcessPriority::applyToCurrentThread();
        errno = 0;
        // Linux keeps a nice value per thread, so the kernel's thread id is passed to read this
        // worker's own value.
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    });
    worker->start();
    // The worker writes to a local variable by reference; waiting for it makes the value complete
    // before it is read and the thread object free to delete.
    worker->wait();
    delete worker;
    EXPECT_EQ(nice, 19);
    ProcessPriority::setClass(ProcessPriority::Normal);
}

} // namespace
