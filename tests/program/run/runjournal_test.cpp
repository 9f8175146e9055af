#include "program/run/pendingarchive.h"

#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What stands at the run journal's name as a run begins, put there after the earlier
// run was looked at: a named pipe, a link to a file of the user's, another user's file.
// None is waited on, followed, written or removed: the run does not begin, and says why.
TEST(RunJournalTest, ARunBeginsOnlyWithAJournalItMayTrust)
{
    struct Planted
    {
        const char *what;
        // Only root can give a file to another user.
        bool asRoot;
        std::function<bool(const QByteArray &name, const QByteArray &target)> plant;
        const char *says;
    };
    const Planted cases[] = {
        {"a named pipe", false,
         [](const QByteArray &name, const QByteArray &) { return ::mkfifo(name.constData(), 0600) == 0; },
         " is not to be trusted and was left as it is"},
        {"a link to a file of the user's", false,
         [](const QByteArray &name, const QByteArray &target) { return ::symlink(target.constData(), name.constData()) == 0; },
         " cannot be written ("},
        {"another user's file", true,
         [](const QByteArray &name, const QByteArray &) {
             const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
             return fd >= 0 && ::close(fd) == 0 && TestEnvironment::giveToUser(QFile::decodeName(name));
         },
         " is not to be trusted and was left as it is"},
    };
    for (const Planted &planted : cases) {
        SCOPED_TRACE(planted.what);
        if (planted.asRoot && ::geteuid() != 0)
            continue;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString configuration = dir.filePath("Nightly.ZVB");
        RunFiles::write(configuration, "[Backup]\nStatus=OK\n");
        const QString precious = dir.filePath("precious.txt");
        RunFiles::write(precious, "the user's own");
        const QString dest = dir.filePath("dest");
        ASSERT_TRUE(QDir().mkpath(dest));
        const QString journal = configuration + PendingArchive::JournalSuffix;
        const QByteArray name = QFile::encodeName(journal);
        ASSERT_TRUE(planted.plant(name, QFile::encodeName(precious)));
        struct stat before;
        ASSERT_EQ(::lstat(name.constData(), &before), 0);

        PendingArchive::Plan plan;
        plan.configuration = configuration;
        plan.archive = dest + "/Data.zip";
        plan.copy = dest + "/Data1.zip";
        QString failure;
        EXPECT_EQ(PendingArchive::begin(plan, failure), QString());
        EXPECT_TRUE(failure.startsWith("The run's journal " + journal + planted.says)) << failure.toStdString();
        EXPECT_FALSE(PendingArchive::pending());

        struct stat after;
        ASSERT_EQ(::lstat(name.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(RunFiles::read(precious), "the user's own");
        EXPECT_TRUE(QDir(dest).isEmpty());
    }
}

} // namespace
