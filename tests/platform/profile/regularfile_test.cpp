// The read door by a path: archives, pieces and configurations are read only when a
// regular file is at the name, never waiting for a pipe, and through a link at the name
// only in a folder no one but the user can write (where the link is the user's own, as the
// trust in a configuration takes it; a group the user alone is in counts as the user); the
// folders on the way are the user's path.
#include "platform/profile/inifile.h"
#include "platform/profile/regularfile.h"
#include "platform/profile/sharedfolderfile.h"
#include "tests/platform/profile/usersgroups.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray RegularFileBytes = "[Mine]\nkept=1\n";

// The readers that open a file by its path, each telling whether it read the file's bytes.
const struct
{
    const char *name;
    bool (*reads)(const QString &path);
} RegularFileReaders[] = {
    {"RegularFile (archives, the self-extractor)",
     [](const QString &path) {
         QFile file;
         const int fd = RegularFile::openForReading(QFile::encodeName(path).constData());
         return fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
             && file.readAll() == RegularFileBytes;
     }},
    {"SharedFolderFile (pieces, copies, verified files)",
     [](const QString &path) {
         QFile file;
         return SharedFolderFile::openForReading(file, path) && file.readAll() == RegularFileBytes;
     }},
    {"IniFile (configurations, templates, journals)",
     [](const QString &path) { return IniFile::load(path).value("Mine", "kept") == "1"; }},
};

bool regularFileWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(RegularFileTest, ALinkAtTheNameIsFollowedOnlyInTheUsersOwnFolderAndAPipeIsNeverWaitedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString precious = dir.filePath("precious.ZVB");
    ASSERT_TRUE(regularFileWrite(precious, RegularFileBytes));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    // A group may write the folder: one shared with others, or the user's private group,
    // which is the user's own. -1: the folder's group as made.
    const struct
    {
        const char *what;
        mode_t mode;
        long long group;
        bool linkFollowed;
    } folders[] = {
        {"1777", 01777, -1, false},
        {"777", 0777, -1, false},
        {"770 for a group others are in", 0770, UsersGroups::sharedGroup(), false},
        {"770 for the user's private group", 0770, UsersGroups::privateGroup(), true},
        {"the user's own folder", 0700, -1, true},
    };
    for (const auto &folder : folders) {
        SCOPED_TRACE(folder.what);
        if (folder.mode == 0770 && folder.group < 0) {
            std::cout << "[ skipped: " << folder.what << " (no such group here) ]\n";
            continue;
        }
        const QString path = dir.filePath(QString::number(folder.mode, 8)
                                          + (folder.group >= 0 ? u'-' + QString::number(folder.group) : QString()));
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), folder.mode), 0);
        if (folder.group >= 0) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid_t(-1), gid_t(folder.group)), 0);
        }
        ASSERT_TRUE(regularFileWrite(path + "/file.ZVB", RegularFileBytes));
        ASSERT_TRUE(QFile::link(precious, path + "/link.ZVB"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path + "/pipe.ZVB").constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(dir.filePath("pipe"), path + "/pipelink.ZVB"));
        // The folder is reached through a link on the way, as a user's home may be.
        ASSERT_TRUE(QFile::link(path, path + "-way"));
        const struct
        {
            const char *name;
            bool read;
        } names[] = {
            {"file.ZVB", true},
            {"link.ZVB", folder.linkFollowed},
            {"pipe.ZVB", false},
            {"pipelink.ZVB", false},
        };
        for (const auto &reader : RegularFileReaders) {
            SCOPED_TRACE(reader.name);
            for (const auto &name : names) {
                SCOPED_TRACE(name.name);
                EXPECT_EQ(reader.reads(path + "-way/" + name.name), name.read);
            }
        }
    }
    errno = 0;
    EXPECT_LT(RegularFile::openForReading(QFile::encodeName(dir.filePath("777/link.ZVB")).constData()), 0);
    EXPECT_EQ(errno, ELOOP);
    errno = 0;
    EXPECT_LT(RegularFile::openForReading(QFile::encodeName(dir.filePath("700/pipelink.ZVB")).constData()), 0);
    EXPECT_EQ(errno, EINVAL);
}

} // namespace
