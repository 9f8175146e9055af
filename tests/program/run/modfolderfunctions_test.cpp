/*
 * Checks the wiping of a disk and the guard that decides whether a path may be wiped. The fixture
 * builds a tree with read-only entries and with links leading out of it, and FakeDrives tells the
 * code under test what kind of drive the tree lies on. The tests compare sorted listings from
 * before and after, both of the disk and of the folder outside it.
 */
#include "program/run/modfolderfunctions.h"

#include "platform/system/fileattributes.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testdriveinfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeDiskFile(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Without write permission, but with the execute bit, so a folder set to this can still be entered
// and listed while an ordinary user can remove nothing from it.
constexpr QFileDevice::Permissions ReadOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;

// A disk's tree: read-only and hidden files, a read-only folder, deep folders, and links
// to a folder and a file outside the tree and to nothing.
class WipeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        disk = m_dir.filePath("disk");
        outside = m_dir.filePath("outside");
        QDir().mkpath(disk + "/deep/er/still");
        QDir().mkpath(disk + "/locked");
        QDir().mkpath(outside + "/inner");
        writeDiskFile(outside + "/keep.txt", "kept");
        writeDiskFile(outside + "/inner/keep2.txt", "kept");
        writeDiskFile(disk + "/readonly.txt");
        QFile::setPermissions(disk + "/readonly.txt", ReadOnly);
        writeDiskFile(disk + "/.hidden");
        writeDiskFile(disk + "/deep/er/still/z.txt");
        QFile::setPermissions(disk + "/deep/er/still/z.txt", ReadOnly);
        writeDiskFile(disk + "/locked/inside.txt");
        QFile::setPermissions(disk + "/locked/inside.txt", ReadOnly);
        // Last of the steps on this folder: once it is read-only, an ordinary user could no longer
        // create the file inside.
        QFile::setPermissions(disk + "/locked", ReadOnly);
        QFile::link(outside, disk + "/folder-link");
        QFile::link(outside + "/keep.txt", disk + "/deep/file-link");
        QFile::link(m_dir.filePath("nothing"), disk + "/dangling");
        drives = &FakeDrives::install();
    }
    void TearDown() override
    {
        // Whatever a failed test left read-only can still be cleaned up.
        QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        // Runs before the temporary folder removes itself, which needs write permission on the
        // folders. Links are left out, as setPermissions() would change the file they point to.
        while (it.hasNext())
            QFile::setPermissions(it.next(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        TestDriveInfo::install(nullptr);
    }

    QStringList everything(const QString &root) const
    {
        QStringList found;
        // The System filter lists links that lead nowhere, so a dangling link left behind by a
        // wipe is noticed. Links to folders are listed but not entered, so the outside files do
        // not show up under the disk.
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(root).relativeFilePath(it.next());
        found.sort();
        return found;
    }

    QTemporaryDir m_dir;
    QString disk;
    QString outside;
    FakeDrives *drives = nullptr;
};

TEST_F(WipeTest, EmptiesARemovableDiskAndKeepsItsRootAndTheLinksTargets)
{
    drives->add(disk, DriveInfo::Removable, "/dev/sdb1");
    const QStringList outsideBefore = everything(outside);
    EXPECT_TRUE(modFolderFunctions::ClearDownFolderStructure(disk));
    EXPECT_TRUE(QFileInfo(disk).isDir());
    EXPECT_EQ(everything(disk), QStringList());
    EXPECT_EQ(everything(outside), outsideBefore);
    // The literal list shows that the outside folder really held files; two empty listings would
    // have compared equal above.
    EXPECT_EQ(outsideBefore, QStringList({"inner", "inner/keep2.txt", "keep.txt"}));
    // An empty disk is wiped at once.
    EXPECT_TRUE(modFolderFunctions::ClearDownFolderStructure(disk));
}

TEST_F(WipeTest, AttributePassMakesEveryFileArchiveOnly)
{
    modFolderFunctions::ClearDownFolderStructure_AddSubFolder(disk);
    // Both files were made read-only by SetUp(), one at the top and one three folders down, so the
    // pass must have gone through the subfolders.
    for (const char *file : {"readonly.txt", "deep/er/still/z.txt"})
        EXPECT_EQ(FileAttributes::get(disk + "/" + file), FileAttributes::Archive) << file;
    // Nothing outside the tree is changed through a link.
    QFile::setPermissions(outside + "/keep.txt", ReadOnly);
    // The second pass meets keep.txt through the link deep/file-link. Had it followed the link,
    // the owner's write permission would be back on the file.
    modFolderFunctions::ClearDownFolderStructure_AddSubFolder(disk);
    EXPECT_EQ(QFile::permissions(outside + "/keep.txt") & QFileDevice::WriteOwner, 0);
}

// Only a removable drive is ever wiped: never "/", a fixed, network or unknown drive.
TEST_F(WipeTest, RefusesEverythingButARemovableDrive)
{
    const QStringList before = everything(disk);
    for (const DriveInfo::Kind kind : {DriveInfo::Fixed, DriveInfo::Remote, DriveInfo::CdRom, DriveInfo::Unknown}) {
        SCOPED_TRACE(kind);
        // Drives are installed afresh for each kind, so the disk is known as that one kind only.
        auto &installed = FakeDrives::install();
        installed.add(disk, kind);
        EXPECT_FALSE(modFolderFunctions::ClearDownFolderStructure(disk));
        EXPECT_EQ(everything(disk), before);
    }
    // A path on no known drive.
    FakeDrives::install();
    EXPECT_FALSE(modFolderFunctions::ClearDownFolderStructure(disk));
    EXPECT_EQ(everything(disk), before);
    // "/" even when the system calls it removable; only the guard is asked here.
    FakeDrives::install().add("/", DriveInfo::Removable);
    // "//" and "/tmp/.." are other spellings of the root, and an empty path is refused as well.
    // ClearDownFolderStructure() is deliberately not called here, since a guard that failed would
    // let it loose on the real root.
    for (const char *root : {"/", "//", "/tmp/..", ""})
        EXPECT_FALSE(modFolderFunctions::MayWipe(root)) << root;
    // The disk lies on the same removable "/" drive, so the refusals above concern the root path
    // itself and not the drive.
    EXPECT_TRUE(modFolderFunctions::MayWipe(disk));
}

} // namespace
