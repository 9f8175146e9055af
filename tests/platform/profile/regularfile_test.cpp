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
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>

#include <fcntl.h>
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

// Who else may write a folder or a file is read from its access ACL too, where a user or a
// group it names may write (the mask letting him): "ls -l" shows only the mask in the
// group's place, which the user's private group seems to have. The user himself (or root)
// and his private group are his own; an entry the mask holds back, one without write,
// and a folder's default ACL (for what is made in it) let nobody else write it. The same
// verdict through any descriptor of it, also one opened only to reach it.
TEST(RegularFileTest, AnAccessControlListThatLetsAnotherWriteIsOthersWriting)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the ACL names users and groups the tests give things to as root";
    using RegularFile::Writers;
    const long long privateGroup = UsersGroups::privateGroup();
    const long long sharedGroup = UsersGroups::sharedGroup();
    const QString own = QString::number(::geteuid());
    const QString shared = QString::number(sharedGroup);
    // A folder's own group is left as made (the user's) unless `group` is set.
    const struct
    {
        const char *what;
        QString entries;
        bool folderOnly;
        long long group;
        Writers::Kind kind;
        long long id;
    } cases[] = {
        {"another user may write", "u:" + shared + ":rwx", false, -1, Writers::AclUser, sharedGroup},
        {"another user may read", "u:" + shared + ":r-x", false, -1, Writers::Nobody, -1},
        {"another user's write held back by the mask", "u:" + shared + ":rwx,m::r-x", false, -1, Writers::Nobody, -1},
        {"a group others are in may write", "g:" + shared + ":rwx", false, -1, Writers::AclGroup, sharedGroup},
        {"the user himself may write", "u:" + own + ":rwx", false, -1, Writers::Nobody, -1},
        {"the user's private group may write", "g:" + QString::number(privateGroup) + ":rwx", false, -1,
         Writers::Nobody, -1},
        {"the owning group, others are in it, may write", "g::rwx,u:" + shared + ":r-x", false, sharedGroup,
         Writers::OwnerOrMode, -1},
        {"a mask that lets write, and no entry that may", "g::r-x,u:" + shared + ":r-x,m::rwx", false, sharedGroup,
         Writers::Nobody, -1},
        {"another user may write what is made in the folder", "d:u:" + shared + ":rwx", true, -1, Writers::Nobody, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.entries.startsWith("g:-1:")) {
            std::cout << "[ skipped: " << c.what << " (no such group here) ]\n";
            continue;
        }
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath("folder");
        const QString file = dir.filePath("file");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(regularFileWrite(file, RegularFileBytes));
        for (const QString &path : c.folderOnly ? QStringList{folder} : QStringList{folder, file}) {
            SCOPED_TRACE(path.toStdString());
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644), 0);
            if (c.group >= 0) {
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid_t(-1), gid_t(c.group)), 0);
            }
            ASSERT_TRUE(UsersGroups::addAclEntries(path, c.entries));
            for (const int flags : {O_RDONLY, O_PATH}) {
                SCOPED_TRACE(flags == O_PATH ? "opened only to reach it" : "opened to read");
                const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                const Writers writers = RegularFile::othersCanWrite(fd);
                ::close(fd);
                EXPECT_EQ(writers.kind, c.kind);
                if (c.id >= 0) {
                    EXPECT_EQ(writers.id, unsigned(c.id));
                }
            }
        }
    }
}

} // namespace
