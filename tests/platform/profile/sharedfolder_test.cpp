// A folder opened once and used by its descriptor: renames, removals, identities and
// reads act in the folder opened, whatever takes its path later, and a folder reached
// through another user's link where others can write is never opened.
#include "platform/profile/inifile.h"
#include "platform/profile/regularfile.h"
#include "platform/profile/sharedfolderfile.h"
#include "tests/platform/profile/usersgroups.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using SharedFolderFile::Folder;
using SharedFolderFile::Replacing;

// A second user, who owns what a test plants for him.
constexpr uid_t SharedFolderOtherUser = 65534;

bool sharedFolderWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray sharedFolderRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Another folder moved to the folder's path after it was opened (as another program, or
// another user where others can write its parent, may do): every step still acts in the
// folder opened, and the newcomer is left as it was.
TEST(SharedFolderTest, AFolderOpenedOnceActsInItWhateverTakesItsPathLater)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("dest");
    const QString moved = dir.filePath("moved");
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_TRUE(sharedFolderWrite(path + "/.Data.zip.pending", "new") && sharedFolderWrite(path + "/Data.z01", "old"));
    const Folder folder(path);
    ASSERT_TRUE(folder.isOpen());

    ASSERT_TRUE(QDir().rename(path, moved) && QDir().mkpath(path));
    for (const char *name : {".Data.zip.pending", "Data.z01", "Data.zip"})
        ASSERT_TRUE(sharedFolderWrite(path + '/' + name, "newcomer"));

    const SharedFolderFile::Identity pending = folder.identity(".Data.zip.pending");
    EXPECT_TRUE(pending.exists && pending.regular);
    EXPECT_EQ(pending.size, 3);
    QFile read;
    ASSERT_TRUE(folder.openForReading(read, ".Data.zip.pending"));
    EXPECT_EQ(read.readAll(), QByteArray("new"));
    EXPECT_TRUE(folder.renameFile(".Data.zip.pending", "Data.zip", Replacing::OnlyIfFree));
    EXPECT_TRUE(folder.removeFile("Data.z01"));

    EXPECT_EQ(sharedFolderRead(moved + "/Data.zip"), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(moved + "/Data.z01"));
    for (const char *name : {".Data.zip.pending", "Data.z01", "Data.zip"})
        EXPECT_EQ(sharedFolderRead(path + '/' + name), QByteArray("newcomer")) << name;
}

// The folder's names are read through its opening: another folder moved to its path after
// it was opened is never listed, and what the listing names is removed in the folder opened.
// A name matches as a shell's wildcard takes it, hidden names too; a folder is no name of a
// file unless folders are asked for, a link is named as itself.
TEST(SharedFolderTest, AFolderIsListedThroughItsOpeningWhateverTakesItsPathLater)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("dest");
    const QString moved = dir.filePath("moved");
    ASSERT_TRUE(QDir().mkpath(path + "/Data.z03"));
    for (const char *name : {"Data.zip", "Data.z01", "Data.z02", ".Data.zip.a1B2c3", "Other.zip"})
        ASSERT_TRUE(sharedFolderWrite(path + '/' + name, "own"));
    ASSERT_EQ(::symlink("Other.zip", QFile::encodeName(path + "/Data.z04").constData()), 0);
    const Folder folder(path);
    ASSERT_TRUE(folder.isOpen());

    ASSERT_TRUE(QDir().rename(path, moved) && QDir().mkpath(path));
    for (const char *name : {"Data.z05", ".Data.zip.zzzzzz", "Data.z01", "New.zip"})
        ASSERT_TRUE(sharedFolderWrite(path + '/' + name, "newcomer"));

    using Listing = Folder::Listing;
    const struct
    {
        const char *pattern;
        Listing listing;
        QStringList names;
    } cases[] = {
        {"Data.z*", Listing::NoFolders, {"Data.z01", "Data.z02", "Data.z04", "Data.zip"}},
        {".Data.zip.??????", Listing::NoFolders, {".Data.zip.a1B2c3"}},
        {"Data.z0[2-4]", Listing::NoFolders, {"Data.z02", "Data.z04"}},
        {"*", Listing::NoFolders, {".Data.zip.a1B2c3", "Data.z01", "Data.z02", "Data.z04", "Data.zip", "Other.zip"}},
        {"New*", Listing::NoFolders, {}},
        // A folder too when asked, the folder itself and the one above never.
        {"Data.z0[2-4]", Listing::WithFolders, {"Data.z02", "Data.z03", "Data.z04"}},
        {"*", Listing::WithFolders,
         {".Data.zip.a1B2c3", "Data.z01", "Data.z02", "Data.z03", "Data.z04", "Data.zip", "Other.zip"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        QStringList names = folder.names(c.pattern, c.listing);
        names.sort();
        EXPECT_EQ(names, c.names);
    }
    for (const QString &name : folder.names(".Data.zip.??????"))
        EXPECT_TRUE(folder.removeFile(name)) << name.toStdString();
    EXPECT_FALSE(QFile::exists(moved + "/.Data.zip.a1B2c3"));
    EXPECT_EQ(sharedFolderRead(path + "/.Data.zip.zzzzzz"), QByteArray("newcomer"));
    EXPECT_TRUE(Folder(dir.filePath("missing")).names("*").isEmpty());
}

// What a name in the folder leads to: a link is looked at, never followed, and a named
// pipe is never waited for; a name with a folder of its own is refused.
TEST(SharedFolderTest, ANameIsLookedAtAndReadWithoutFollowingOrWaiting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(sharedFolderWrite(dir.filePath("file"), "bytes") && QDir().mkpath(dir.filePath("sub")));
    ASSERT_TRUE(sharedFolderWrite(dir.filePath("sub/inner"), "inner"));
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("file")).constData(), QFile::encodeName(dir.filePath("link")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    const struct
    {
        const char *name;
        bool exists;
        bool regular;
        bool read;
        int error;
    } cases[] = {
        {"file", true, true, true, 0},
        {"link", true, false, false, ELOOP},
        {"pipe", true, false, false, EINVAL},
        {"missing", false, false, false, ENOENT},
        {"sub/inner", false, false, false, EINVAL},
        {"..", false, false, false, EINVAL},
    };
    const Folder folder(dir.path());
    ASSERT_TRUE(folder.isOpen());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SharedFolderFile::Identity identity = folder.identity(c.name);
        EXPECT_EQ(identity.exists, c.exists);
        EXPECT_EQ(identity.regular, c.regular);
        QFile file;
        errno = 0;
        EXPECT_EQ(folder.openForReading(file, c.name), c.read);
        if (c.read)
            EXPECT_EQ(file.readAll(), QByteArray("bytes"));
        else
            EXPECT_EQ(errno, c.error);
    }
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("file")).constData(), &st), 0);
    EXPECT_EQ(folder.identity("file").inode, quint64(st.st_ino));
    EXPECT_EQ(folder.identity("file").device, quint64(st.st_dev));
    EXPECT_FALSE(folder.removeFile("sub/inner"));
    EXPECT_FALSE(folder.renameFile("file", "sub/file", Replacing::Replace));
    EXPECT_EQ(sharedFolderRead(dir.filePath("sub/inner")), QByteArray("inner"));
    EXPECT_EQ(sharedFolderRead(dir.filePath("file")), QByteArray("bytes"));
}

// A second name and a new file are made in the folder opened, whatever takes its path later:
// a link is named itself, never followed, and nothing that has a name (a file, a link to
// one, a named pipe) is ever written over or through.
TEST(SharedFolderTest, ASecondNameAndANewFileAreMadeInTheFolderOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("dest");
    const QString moved = dir.filePath("moved");
    ASSERT_TRUE(QDir().mkpath(path) && sharedFolderWrite(path + "/Data.zip", "old"));
    ASSERT_TRUE(sharedFolderWrite(path + "/taken", "taken"));
    ASSERT_EQ(::symlink("taken", QFile::encodeName(path + "/link").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path + "/pipe").constData(), 0600), 0);
    const Folder folder(path);
    ASSERT_TRUE(folder.isOpen());
    ASSERT_TRUE(QDir().rename(path, moved) && QDir().mkpath(path));
    ASSERT_TRUE(sharedFolderWrite(path + "/Data.zip", "newcomer"));

    ASSERT_TRUE(folder.linkFile("Data.zip", ".Data.zip.a1B2c3"));
    EXPECT_EQ(folder.identity(".Data.zip.a1B2c3").inode, folder.identity("Data.zip").inode);
    EXPECT_EQ(sharedFolderRead(moved + "/.Data.zip.a1B2c3"), QByteArray("old"));
    ASSERT_TRUE(folder.linkFile("link", "second"));
    EXPECT_FALSE(folder.identity("second").regular);
    EXPECT_EQ(folder.identity("second").inode, folder.identity("link").inode);

    QFile created;
    ASSERT_TRUE(folder.createFile(created, ".Data.zip.d4E5f6"));
    EXPECT_EQ(SharedFolderFile::identity(created).inode, folder.identity(".Data.zip.d4E5f6").inode);
    ASSERT_EQ(created.write("copy"), 4);
    created.close();
    EXPECT_EQ(sharedFolderRead(moved + "/.Data.zip.d4E5f6"), QByteArray("copy"));
    EXPECT_FALSE(QFile::exists(path + "/.Data.zip.a1B2c3") || QFile::exists(path + "/.Data.zip.d4E5f6"));

    for (const char *name : {"taken", "link", "pipe"}) {
        SCOPED_TRACE(name);
        QFile file;
        errno = 0;
        EXPECT_FALSE(folder.createFile(file, name));
        EXPECT_EQ(errno, EEXIST);
        errno = 0;
        EXPECT_FALSE(folder.linkFile("Data.zip", name));
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(sharedFolderRead(moved + "/taken"), QByteArray("taken"));
    EXPECT_EQ(sharedFolderRead(path + "/Data.zip"), QByteArray("newcomer"));
    EXPECT_FALSE(SharedFolderFile::identity(QFile()).exists);
}

// Where others can write, a folder behind another user's link is not opened (nothing in
// it is touched), and another user's file there is neither removed nor renamed.
TEST(SharedFolderTest, AnotherUsersLinkOrFileInASharedFolderIsNotActedOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user's files are made as root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shared = dir.filePath("shared");
    const QString mine = dir.filePath("mine");
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(mine));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    ASSERT_TRUE(sharedFolderWrite(mine + "/precious", "precious"));
    const QByteArray link = QFile::encodeName(shared + "/dest");
    ASSERT_EQ(::symlink(QFile::encodeName(mine).constData(), link.constData()), 0);
    ASSERT_TRUE(TestEnvironment::giveToUser(shared + "/dest", SharedFolderOtherUser));
    ASSERT_TRUE(sharedFolderWrite(shared + "/theirs", "theirs"));
    ASSERT_TRUE(TestEnvironment::giveToUser(shared + "/theirs", SharedFolderOtherUser));

    const Folder behindLink(shared + "/dest");
    EXPECT_FALSE(behindLink.isOpen());
    EXPECT_EQ(behindLink.refused().kind, SharedFolderFile::Refusal::Link);
    EXPECT_TRUE(behindLink.names("*").isEmpty());
    errno = 0;
    EXPECT_FALSE(behindLink.removeFile("precious"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(SharedFolderFile::remove(shared + "/dest/precious"));
    EXPECT_FALSE(SharedFolderFile::rename(shared + "/dest/precious", shared + "/dest/gone", Replacing::Replace));
    EXPECT_EQ(sharedFolderRead(mine + "/precious"), QByteArray("precious"));

    const Folder folder(shared);
    ASSERT_TRUE(folder.isOpen());
    errno = 0;
    EXPECT_FALSE(folder.removeFile("theirs"));
    EXPECT_EQ(errno, EPERM);
    errno = 0;
    EXPECT_FALSE(folder.renameFile("theirs", "mine", Replacing::OnlyIfFree));
    EXPECT_EQ(errno, EPERM);
    errno = 0;
    EXPECT_FALSE(folder.linkFile("theirs", "mine"));
    EXPECT_EQ(errno, EPERM);
    EXPECT_FALSE(QFile::exists(shared + "/mine"));
    EXPECT_EQ(sharedFolderRead(shared + "/theirs"), QByteArray("theirs"));
    // The link itself is the other user's file too.
    EXPECT_FALSE(folder.removeFile("dest"));
}

// A folder of the program's own inside one anyone may write: made new under a name nobody
// foresees, that only the user can enter, so what another user put there before is neither
// taken nor touched. It goes at its end only when empty and still at its name; one holding
// files stays, and another folder put at its name is not removed.
TEST(SharedFolderTest, APrivateFolderIsMadeNewAndGoesOnlyWhenEmptyAndStillItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shared = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString planted = shared + "/pendrel";
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0777), 0);

    enum End { Empty, HoldingAFile, NameTaken };
    for (const End end : {Empty, HoldingAFile, NameTaken}) {
        SCOPED_TRACE(int(end));
        QString path;
        {
            const SharedFolderFile::PrivateFolder folder(shared, "pendrel");
            ASSERT_TRUE(folder.isMade()) << qPrintable(folder.errorString());
            path = folder.path();
            EXPECT_EQ(QFileInfo(path).path(), shared);
            EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression("^pendrel-[A-Za-z0-9]{6}$")));
            struct stat st;
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_EQ(st.st_uid, ::geteuid());
            const SharedFolderFile::PrivateFolder second(shared, "pendrel");
            EXPECT_NE(second.path(), path);
            if (end == HoldingAFile) {
                ASSERT_TRUE(sharedFolderWrite(path + "/Data.zip", "kept"));
            }
            if (end == NameTaken) {
                ASSERT_TRUE(QDir().rename(path, path + ".moved") && QDir().mkdir(path));
            }
        }
        EXPECT_EQ(QFileInfo::exists(path), end != Empty);
        if (end == HoldingAFile) {
            EXPECT_EQ(sharedFolderRead(path + "/Data.zip"), QByteArray("kept"));
        }
        QDir(path).removeRecursively();
        QDir(path + ".moved").removeRecursively();
    }
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"pendrel"});

    const SharedFolderFile::PrivateFolder nowhere(dir.filePath("missing"), "pendrel");
    EXPECT_FALSE(nowhere.isMade());
    EXPECT_TRUE(nowhere.path().isEmpty());
    EXPECT_FALSE(nowhere.errorString().isEmpty());
}

} // namespace

namespace {

// The name of the user, as the account databases have it; his number otherwise.
QString sharedFolderUserName(uid_t user)
{
    const struct passwd *account = ::getpwuid(user);
    return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(user);
}

// Plants a folder, file or link for the user given (made as root, then given away).
void sharedFolderGive(const QString &path, uid_t user, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    EXPECT_TRUE(TestEnvironment::giveToUser(path, user)) << native.constData();
    if (!QFileInfo(path).isSymLink()) {
        EXPECT_EQ(::chmod(native.constData(), mode), 0) << native.constData();
    }
}

} // namespace

// A configuration (or template, journal, log) is trusted only when it is the user's own
// (or root's) and nobody else may write it, reached through folders each the user's own or
// root's. A group that may write the file or its folder is others, unless it is the user's
// private group. Another user's folder is his whatever its mode, so the refusal names that
// folder and him; a link another user put on the way is not followed; the user's own link
// is followed and what it leads to judged the same way.
TEST(SharedFolderTest, OnlyTheUsersOwnFileInAChainOfTheUsersOwnFoldersIsTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user's folders are made as root";
    using Refusal = SharedFolderFile::Refusal;
    // The group of the folder and the file.
    enum GroupOf { OwnersGroup, PrivateGroup, SharedGroup };
    const struct
    {
        const char *name;
        // The configurations folder's owner and mode, in a home anyone may write (1777).
        uid_t folderOwner;
        mode_t folderMode;
        uid_t fileOwner;
        mode_t fileMode;
        GroupOf group;
        Refusal::Kind kind;
        // Whether the refusal names the folder rather than the file.
        bool namesFolder;
    } cases[] = {
        {"the user's own file in the user's own folder", 0, 0755, 0, 0644, OwnersGroup, Refusal::None, false},
        {"the user's own file in the user's own sticky shared folder", 0, 01777, 0, 0644, OwnersGroup, Refusal::None, false},
        {"another user's file in the user's own sticky shared folder", 0, 01777, SharedFolderOtherUser, 0644, OwnersGroup, Refusal::OtherOwner, false},
        {"the user's own file in the user's own shared folder without the sticky bit", 0, 0777, 0, 0644, OwnersGroup, Refusal::OpenFolder, false},
        {"his file in his folder, sticky, that only he can write", SharedFolderOtherUser, 01755, SharedFolderOtherUser, 0644, OwnersGroup, Refusal::OthersFolder, true},
        {"his file in his folder that only he can write", SharedFolderOtherUser, 0755, SharedFolderOtherUser, 0644, OwnersGroup, Refusal::OthersFolder, true},
        {"the user's own file in his folder", SharedFolderOtherUser, 0755, 0, 0644, OwnersGroup, Refusal::OthersFolder, true},
        {"the user's own file and folder that the user's private group may write", 0, 0775, 0, 0664, PrivateGroup, Refusal::None, false},
        {"the user's own folder that a group others are in may write", 0, 0775, 0, 0644, SharedGroup, Refusal::OpenFolder, false},
        {"the user's own file that a group others are in may write", 0, 0755, 0, 0664, SharedGroup, Refusal::WritableByOthers, false},
        {"the user's own file that anyone may write", 0, 0755, 0, 0646, OwnersGroup, Refusal::WritableByOthers, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const long long group = c.group == PrivateGroup ? UsersGroups::privateGroup()
                                : c.group == SharedGroup ? UsersGroups::sharedGroup()
                                                         : -1;
        if (c.group != OwnersGroup && group < 0) {
            std::cout << "[ skipped: " << c.name << " (no such group here) ]\n";
            continue;
        }
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString home = dir.filePath("home");
        const QString folder = home + "/Configurations";
        const QString file = folder + "/Data.ZVB";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 01777), 0);
        ASSERT_TRUE(sharedFolderWrite(file, "[Backup]\n"));
        sharedFolderGive(file, c.fileOwner, c.fileMode);
        sharedFolderGive(folder, c.folderOwner, c.folderMode);
        for (const QString &path : {file, folder}) {
            if (group >= 0) {
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid_t(-1), gid_t(group)), 0);
            }
        }
        const Refusal refused = SharedFolderFile::untrusted(file);
        EXPECT_EQ(refused.kind, c.kind);
        if (c.kind != Refusal::None) {
            EXPECT_EQ(refused.path, c.namesFolder ? folder : file);
        }
        if (c.kind == Refusal::OthersFolder) {
            EXPECT_TRUE(SharedFolderFile::refusalText("The configuration", file, refused)
                            .startsWith("The configuration " + file + " was not opened: the folder " + folder
                                        + " belongs to another user (" + sharedFolderUserName(c.folderOwner) + ")"));
        }
    }

    // Links: another user's in the shared home is not followed; the user's own in a folder
    // of the user's leads to what is judged as any file, its folders included.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    const QString his = dir.filePath("his");
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(his));
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 01777), 0);
    ASSERT_TRUE(sharedFolderWrite(his + "/Data.ZVB", "[Backup]\n"));
    sharedFolderGive(his + "/Data.ZVB", 0, 0644);
    sharedFolderGive(his, SharedFolderOtherUser, 0755);
    ASSERT_EQ(::symlink(QFile::encodeName(his).constData(), QFile::encodeName(home + "/Configurations").constData()), 0);
    sharedFolderGive(home + "/Configurations", SharedFolderOtherUser, 0);
    const Refusal behindHisLink = SharedFolderFile::untrusted(home + "/Configurations/Data.ZVB");
    EXPECT_EQ(behindHisLink.kind, Refusal::Link);
    EXPECT_EQ(behindHisLink.path, home + "/Configurations");
    const QString mine = dir.filePath("mine");
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_EQ(::symlink(QFile::encodeName(his + "/Data.ZVB").constData(), QFile::encodeName(mine + "/Data.ZVB").constData()), 0);
    const Refusal toHisFolder = SharedFolderFile::untrusted(mine + "/Data.ZVB");
    EXPECT_EQ(toHisFolder.kind, Refusal::OthersFolder);
    EXPECT_EQ(toHisFolder.path, his);
}

// A folder or file an access ACL lets another user or a group write is others' to write,
// as one its mode lets them write is, wherever the door judges: his link in such a folder
// (the user's own folder, his group private: "ls -l" shows the ACL's mask as its group's
// write) is neither written nor read through; a configuration in such a folder, or one
// the ACL lets him write, is not trusted. Each refusal names whom the ACL lets write.
TEST(SharedFolderTest, WhomAnAccessControlListLetsWriteIsOthersAndNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user's links are made as root";
    using Refusal = SharedFolderFile::Refusal;
    const QString him = QString::number(SharedFolderOtherUser);
    const QString hisName = sharedFolderUserName(SharedFolderOtherUser);
    const QString group = QString::number(UsersGroups::sharedGroup());
    const QString groupName = QString::fromLocal8Bit(::getgrgid(gid_t(UsersGroups::sharedGroup()))->gr_name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString precious = dir.filePath("precious");
    ASSERT_TRUE(sharedFolderWrite(precious, "the user's own"));

    const QString team = dir.filePath("Backups");
    ASSERT_TRUE(QDir().mkpath(team));
    ASSERT_TRUE(UsersGroups::addAclEntries(team, "u:" + him + ":rwx"));
    const QString link = team + "/Data.ZVL";
    ASSERT_EQ(::symlink(QFile::encodeName(precious).constData(), QFile::encodeName(link).constData()), 0);
    sharedFolderGive(link, SharedFolderOtherUser, 0);
    QFile log;
    Refusal refused;
    EXPECT_FALSE(SharedFolderFile::openForWriting(log, link, true, refused));
    EXPECT_EQ(SharedFolderFile::refusalText("The log file", link, refused).toStdString(),
              ("The log file " + link + " is a symbolic link in a folder others can write (its access control list "
               "lets the user " + hisName + " write in it); it was not followed. The link belongs to another user ("
               + hisName + ").").toStdString());
    EXPECT_EQ(sharedFolderRead(precious), QByteArray("the user's own"));
    errno = 0;
    EXPECT_LT(RegularFile::openForReading(QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(errno, ELOOP);

    const QString configurations = dir.filePath("Configurations");
    ASSERT_TRUE(QDir().mkpath(configurations));
    ASSERT_TRUE(sharedFolderWrite(configurations + "/Data.ZVB", "[Backup]\n"));
    ASSERT_TRUE(UsersGroups::addAclEntries(configurations, "g:" + group + ":rwx"));
    const Refusal inTheirFolder = SharedFolderFile::untrusted(configurations + "/Data.ZVB");
    EXPECT_EQ(inTheirFolder.kind, Refusal::OpenFolder);
    EXPECT_TRUE(SharedFolderFile::refusalText("The configuration", configurations + "/Data.ZVB", inTheirFolder)
                    .contains("lacks the sticky bit (its access control list lets the group " + groupName + " write in it)"));

    const QString mine = dir.filePath("Mine");
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_TRUE(sharedFolderWrite(mine + "/Data.ZVB", "[Backup]\n"));
    ASSERT_TRUE(UsersGroups::addAclEntries(mine + "/Data.ZVB", "u:" + him + ":rw-"));
    const Refusal writable = SharedFolderFile::untrusted(mine + "/Data.ZVB");
    EXPECT_EQ(writable.kind, Refusal::WritableByOthers);
    EXPECT_EQ(SharedFolderFile::refusalText("The configuration", mine + "/Data.ZVB", writable).toStdString(),
              ("The configuration " + mine + "/Data.ZVB may be written by others than you (its access control list "
               "lets the user " + hisName + " write it); it was not used.").toStdString());
    // Without write for him, all is the user's again.
    ASSERT_TRUE(UsersGroups::addAclEntries(mine + "/Data.ZVB", "u:" + him + ":r--"));
    EXPECT_FALSE(SharedFolderFile::untrusted(mine + "/Data.ZVB").refused());
}

// A folder the user may pass through but not list (root's, mode 0711, as some homes and
// shares are) is on the way like any other: a folder of his below it is made in, written and
// read. The folder a walk ends in is still opened to be read.
TEST(SharedFolderTest, AFolderTheUserMayOnlyPassThroughIsOnTheWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a folder that another user may pass through but not list";
    TestEnvironment::ReachableFolder base;
    ASSERT_TRUE(base.isValid());
    const QString passage = base.filePath("passage");
    const QString mine = passage + "/mine";
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_EQ(::chmod(QFile::encodeName(passage).constData(), 0711), 0);
    ASSERT_TRUE(TestEnvironment::giveToUser(mine));
    EXPECT_TRUE(TestEnvironment::holdsAsOrdinaryUser([&] {
        SharedFolderFile::Refusal refused;
        QFile log;
        if (!SharedFolderFile::makeFolder(mine + "/Log/run", refused)
            || !SharedFolderFile::openForWriting(log, mine + "/Log/run/a.txt", false, refused) || log.write("x") != 1)
            return false;
        log.close();
        QFile read;
        if (!SharedFolderFile::openForReading(read, mine + "/Log/run/a.txt") || read.readAll() != "x")
            return false;
        std::string why;
        const int below = RegularFile::openFolder(QFile::encodeName(mine + "/Log").toStdString(), false, 0755, why);
        if (below < 0)
            return false;
        ::close(below);
        return RegularFile::openFolder(QFile::encodeName(passage).toStdString(), false, 0755, why) < 0 && errno == EACCES;
    }));
}

// A folder exchanged again and again with a link (in one step, as another user can do where
// he may rename) is either opened, the folder itself, or said to be a link with where it
// leads, as one look saw it: never "not a folder" for a name where only a folder and a link
// ever stand. A walk down a path through it, the user's own link, always arrives.
TEST(SharedFolderTest, AFolderExchangedWithALinkIsOpenedOrSaidToBeTheLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkdir(base + "/mine", 0755), 0);
    ASSERT_EQ(::mkdir(base + "/elsewhere", 0755), 0);
    ASSERT_EQ(::symlink(base + "/elsewhere", base + "/swapped"), 0);
    struct stat mine;
    ASSERT_EQ(::stat(base + "/mine", &mine), 0);
    const int folder = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);

    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        while (!stop && ::renameat2(folder, "mine", folder, "swapped", RENAME_EXCHANGE) == 0)
            ++swaps;
    });
    int opened = 0;
    int links = 0;
    QStringList wrong;
    const std::string below = (base + "/mine").toStdString();
    for (int look = 0; look < 20000 && wrong.size() < 5; ++look) {
        RegularFile::NotAFolder found;
        const int fd = RegularFile::openFolderIn(folder, "mine", false, &found);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_ino == mine.st_ino)
            ++opened;
        else if (fd < 0 && errno == ELOOP && found.linkTarget == (base + "/elsewhere").toStdString())
            ++links;
        else
            wrong << QStringLiteral("opened in the name's place: %1 (%2)").arg(fd).arg(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        std::string refused;
        const int walked = RegularFile::openFolder(below, false, 0755, refused);
        if (walked < 0)
            wrong << QStringLiteral("walked: %1").arg(std::strerror(errno));
        else
            ::close(walked);
    }
    stop = true;
    swapper.join();
    ::close(folder);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    EXPECT_GT(swaps, 0);
    EXPECT_GT(opened, 0);
    EXPECT_GT(links, 0);
}

// The program's own folders are made one level at a time, each in the folder above it:
// never through another user's link, nor in another user's folder; a destination (any
// folder the user may write) may lie in another user's folder, never behind his link.
TEST(SharedFolderTest, FoldersAreMadeOneLevelAtATimeNeverThroughAnotherUsersLink)
{
    using SharedFolderFile::Within;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SharedFolderFile::Refusal refused;
    const QString levels = dir.filePath("home/Configurations/Templates");
    ASSERT_TRUE(SharedFolderFile::makeFolder(levels, refused));
    EXPECT_FALSE(refused.refused());
    EXPECT_TRUE(QFileInfo(levels).isDir());
    EXPECT_TRUE(SharedFolderFile::makeFolder(levels, refused)) << "a folder that is there is there to use";
    if (::geteuid() != 0)
        return;

    const QString home = dir.filePath("shared");
    const QString his = dir.filePath("his");
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(his));
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 01777), 0);
    sharedFolderGive(his, SharedFolderOtherUser, 0777);
    ASSERT_EQ(::symlink(QFile::encodeName(his).constData(), QFile::encodeName(home + "/Log").constData()), 0);
    sharedFolderGive(home + "/Log", SharedFolderOtherUser, 0);
    for (const Within within : {Within::UsersOwn, Within::AnyFolder}) {
        SCOPED_TRACE(int(within));
        errno = 0;
        EXPECT_FALSE(SharedFolderFile::makeFolder(home + "/Log/Templates", refused, within));
        EXPECT_EQ(errno, ELOOP);
        EXPECT_EQ(refused.kind, SharedFolderFile::Refusal::Link);
        EXPECT_EQ(refused.path, home + "/Log");
    }
    EXPECT_EQ(QDir(his).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    EXPECT_FALSE(SharedFolderFile::makeFolder(his + "/Mine", refused, Within::UsersOwn));
    EXPECT_EQ(refused.kind, SharedFolderFile::Refusal::OthersFolder);
    EXPECT_EQ(refused.path, his);
    EXPECT_EQ(QDir(his).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_TRUE(SharedFolderFile::makeFolder(his + "/Dest/Dated", refused, Within::AnyFolder));
    EXPECT_TRUE(QFileInfo(his + "/Dest/Dated").isDir());

    // A backup's destination too, where only he (and root) may write the folder above his
    // folder; never in a folder he has where others can write, as he may have made it before
    // the backup came to: nothing is made in it, and he is named.
    EXPECT_TRUE(SharedFolderFile::makeFolder(his + "/Dest/Dated", refused, Within::Destination));
    EXPECT_FALSE(SharedFolderFile::destinationRefusal(his + "/Dest/Dated").refused());
    const QString first = home + "/Backups";
    ASSERT_TRUE(QDir().mkpath(first));
    sharedFolderGive(first, SharedFolderOtherUser, 0777);
    for (const QString &level : {first, first + "/Dated"}) {
        SCOPED_TRACE(level.toStdString());
        errno = 0;
        EXPECT_FALSE(SharedFolderFile::makeFolder(level, refused, Within::Destination));
        EXPECT_EQ(errno, ELOOP);
        EXPECT_EQ(refused.kind, SharedFolderFile::Refusal::OthersFolderInShared);
        EXPECT_EQ(refused.path, first);
        EXPECT_EQ(refused.owner, qint64(SharedFolderOtherUser));
        EXPECT_EQ(SharedFolderFile::destinationRefusal(level).path, first);
    }
    EXPECT_EQ(QDir(first).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_TRUE(SharedFolderFile::refusalText("The destination folder", first + "/Dated", refused)
                    .startsWith("The destination folder " + first + "/Dated was not opened: the folder " + first
                                + " belongs to another user (" + sharedFolderUserName(SharedFolderOtherUser)
                                + ") and lies in a folder others can write"));
}

// Every folder and file the door makes is the user's alone to write whatever the umask:
// under 002 (the usual mask where each user has a group of his own) and 000 the group and
// others may write none of the program's own folders, the files it saves, its logs, a
// destination's folders, a backup's archive, nor a file made new in a folder held. Only a
// folder made to restore into keeps what the umask gives, as any program's.
TEST(SharedFolderTest, TheProgramsOwnFoldersAndFilesAreTheUsersAloneWhateverTheUmask)
{
    for (const mode_t umask : {mode_t(002), mode_t(000)}) {
        SCOPED_TRACE("umask 0" + QString::number(umask, 8).toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const struct Mask
        {
            const mode_t before;
            ~Mask() { ::umask(before); }
        } mask{::umask(umask)};
        using SharedFolderFile::Within;
        SharedFolderFile::Refusal refused;
        const QString own = dir.filePath("own");
        ASSERT_TRUE(SharedFolderFile::makeFolder(own + "/Configurations/Templates", refused));
        ASSERT_TRUE(SharedFolderFile::makeFolder(own + "/Log", refused));
        ASSERT_TRUE(SharedFolderFile::makeFolder(dir.filePath("dest/Dated"), refused, Within::Destination));
        ASSERT_TRUE(SharedFolderFile::makeFolder(dir.filePath("restored/Folder"), refused, Within::AnyFolder));
        IniFile configuration;
        ASSERT_TRUE(configuration.setValue("Backup", "Status", "OK"));
        ASSERT_TRUE(configuration.save(own + "/Configurations/Data.ZVB"));
        ASSERT_EQ(SharedFolderFile::copyFile(own + "/Configurations/Data.ZVB", own + "/Configurations/Templates/Copy.ZVT"),
                  QString());
        QFile log;
        ASSERT_TRUE(SharedFolderFile::openForWriting(log, own + "/Log/Data.log", true, refused));
        log.close();
        SharedFolderFile::SaveFile archive(dir.filePath("dest/Dated/Data.zip"));
        ASSERT_TRUE(archive.open());
        ASSERT_EQ(archive.file().write("PK"), 2);
        ASSERT_TRUE(archive.commit());
        QFile copy;
        ASSERT_TRUE(SharedFolderFile::Folder(dir.filePath("dest/Dated")).createFile(copy, "Data.zip.copy"));
        copy.close();

        const mode_t folders = 0777 & ~(umask | S_IWGRP | S_IWOTH);
        const mode_t files = 0666 & ~(umask | S_IWGRP | S_IWOTH);
        const struct
        {
            const char *path;
            mode_t mode;
        } made[] = {
            {"own", folders},
            {"own/Configurations", folders},
            {"own/Configurations/Templates", folders},
            {"own/Configurations/Data.ZVB", files},
            {"own/Configurations/Templates/Copy.ZVT", files},
            {"own/Log", folders},
            {"own/Log/Data.log", files},
            {"dest", folders},
            {"dest/Dated", folders},
            {"dest/Dated/Data.zip", files},
            {"dest/Dated/Data.zip.copy", files},
            {"restored/Folder", 0777 & ~umask},
        };
        for (const auto &m : made) {
            SCOPED_TRACE(m.path);
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(m.path)).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, m.mode);
        }
    }
}

// A folder made through the door is held while its maker works in it: a file saved, a log
// opened and a listing made by the folder's path reach the folder made through its
// descriptor, whatever is put at its path or on its way meanwhile, and the folder knows it
// was moved and where it is now. Once it is let go, the path is walked again; a sibling
// whose name begins alike is never taken for it.
TEST(SharedFolderTest, AFolderMadeIsHeldAndReachedThroughItsDescriptorWhileItLives)
{
    const struct
    {
        const char *what;
        bool link; // the folder above swapped for a link, else another folder at the path
    } cases[] = {{"another folder at its path", false}, {"a link in place of the folder above", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("above/made");
        const QString elsewhere = dir.filePath("elsewhere");
        ASSERT_TRUE(QDir().mkpath(elsewhere + "/made") && QDir().mkpath(elsewhere + "/made-too")
                    && QDir().mkpath(dir.filePath("above/made-too")));
        auto made = std::make_unique<Folder>(path, SharedFolderFile::Within::AnyFolder);
        ASSERT_TRUE(made->isOpen());
        EXPECT_TRUE(made->atItsPath());

        ASSERT_TRUE(QDir().rename(dir.filePath("above"), dir.filePath("moved")));
        if (c.link)
            ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(dir.filePath("above")).constData()), 0);
        else
            ASSERT_TRUE(QDir().mkpath(path) && QDir().mkpath(dir.filePath("above/made-too")));
        const QString newcomer = c.link ? elsewhere + "/made" : path;

        SharedFolderFile::SaveFile saved(path + "/saved.txt");
        ASSERT_TRUE(saved.open());
        saved.file().write("saved");
        ASSERT_TRUE(saved.commit());
        QFile log;
        SharedFolderFile::Refusal refused;
        ASSERT_TRUE(SharedFolderFile::openForWriting(log, path + "/made.log", true, refused));
        log.write("logged");
        log.close();
        EXPECT_EQ(Folder(path).names("*"), QStringList({"made.log", "saved.txt"}));
        EXPECT_EQ(sharedFolderRead(dir.filePath("moved/made/saved.txt")), "saved");
        EXPECT_EQ(sharedFolderRead(dir.filePath("moved/made/made.log")), "logged");
        EXPECT_EQ(QDir(newcomer).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        EXPECT_FALSE(made->atItsPath());
        EXPECT_EQ(made->currentPath(), dir.filePath("moved/made"));
        // A sibling whose name begins with the folder's is reached by its own path.
        SharedFolderFile::SaveFile sibling(path + "-too/sibling.txt");
        ASSERT_TRUE(sibling.open());
        ASSERT_TRUE(sibling.commit());
        EXPECT_TRUE(QFileInfo::exists(newcomer + "-too/sibling.txt"));

        made.reset();
        SharedFolderFile::SaveFile after(path + "/after.txt");
        ASSERT_TRUE(after.open());
        ASSERT_TRUE(after.commit());
        EXPECT_TRUE(QFileInfo::exists(newcomer + "/after.txt"));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("moved/made/after.txt")));
    }
}
