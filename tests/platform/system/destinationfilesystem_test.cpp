#include "platform/system/destinationfilesystem.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

DriveInfo mountOf(const QString &type, qint64 available = 0)
{
    DriveInfo drive;
    drive.rootPath = QStringLiteral("/media/stick");
    drive.device = QStringLiteral("/dev/sdz1");
    drive.fileSystemType = type;
    drive.bytesAvailable = available;
    return drive;
}

// Runs `check` in a child process whose files may grow to `limit` bytes at most (ulimit -f);
// whether it held.
bool holdsUnderFileSizeLimit(qint64 limit, const std::function<bool()> &check)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const struct rlimit files = {rlim_t(limit), rlim_t(limit)};
        ::_exit(::setrlimit(RLIMIT_FSIZE, &files) == 0 && check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each file system is known by the type the system gives it, a FUSE driver's too: FAT's files
// hold at most 4 GiB less one byte; FAT and exFAT take no second names and do not tell names
// apart by case; any other file system (a "fuseblk" udev says nothing of among them) is
// Linux's.
TEST(DestinationFileSystem, EachFileSystemIsKnownByItsType)
{
    using Family = DestinationFileSystem::Family;
    const struct
    {
        const char *type;
        Family family;
        const char *name;
    } cases[] = {
        {"vfat", Family::Fat, "FAT"},          {"msdos", Family::Fat, "FAT"},      {"fuse.fusefat", Family::Fat, "FAT"},
        {"exfat", Family::ExFat, "exFAT"},     {"fuse.exfat", Family::ExFat, "exFAT"}, {"ext4", Family::Other, "ext4"},
        {"fuseblk", Family::Other, "fuseblk"}, {"ntfs3", Family::Other, "ntfs3"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.type);
        const DestinationFileSystem disk(mountOf(QString::fromLatin1(each.type)));
        EXPECT_EQ(disk.family(), each.family);
        EXPECT_EQ(disk.name(), QString::fromLatin1(each.name));
        EXPECT_EQ(disk.caseSensitive(), each.family == Family::Other);
        EXPECT_EQ(disk.takesSecondNames(), each.family == Family::Other);
        const bool fat = each.family == Family::Fat;
        EXPECT_TRUE(holdsUnderFileSizeLimit(RLIM_INFINITY, [&] { return disk.largestFile() == (fat ? DestinationFileSystem::FatLargestFile : -1); }));
    }
    // What the device manager knows of the device names a FUSE driver's file system, and
    // FAT's version.
    DriveInfo exfatFuse = mountOf("fuseblk");
    exfatFuse.deviceFileSystem = QStringLiteral("exfat");
    EXPECT_EQ(DestinationFileSystem(exfatFuse).family(), Family::ExFat);
    DriveInfo fat32 = mountOf("fuse.fusefat");
    fat32.deviceFileSystem = QStringLiteral("vfat");
    fat32.deviceFileSystemVersion = QStringLiteral("FAT32");
    EXPECT_EQ(DestinationFileSystem(fat32).name(), QStringLiteral("FAT32"));
    EXPECT_EQ(DestinationFileSystem(mountOf("ext4", -5)).bytesFree(), 0);
    EXPECT_EQ(DestinationFileSystem(mountOf("ext4", 12345)).bytesFree(), 12345);
}

// The system's limit on the size of the files the program writes is the largest file on any
// file system, FAT's own where that is less; and each says what sets it.
TEST(DestinationFileSystem, TheLargestFileIsTheLesserOfTheFileSystemsAndTheProcesssLimit)
{
    const DestinationFileSystem fat(mountOf("vfat"));
    const DestinationFileSystem ext4(mountOf("ext4"));
    EXPECT_TRUE(holdsUnderFileSizeLimit(1 << 20, [&] {
        return fat.largestFile() == (1 << 20) && ext4.largestFile() == (1 << 20) &&
               fat.largestFileSetBy().contains(QStringLiteral("ulimit -f"));
    }));
    EXPECT_TRUE(holdsUnderFileSizeLimit(qint64(8) << 30, [&] {
        return fat.largestFile() == DestinationFileSystem::FatLargestFile && ext4.largestFile() == (qint64(8) << 30) &&
               fat.largestFileSetBy() == QStringLiteral("the FAT file system of /media/stick");
    }));
}

// FAT and exFAT refuse " * : < > ? \ |, control characters, and a dot or blank at a name's
// end; each is named, once. Linux's file systems take every name.
TEST(DestinationFileSystem, TheNamesFatAndExFatRefuseAreNamedByWhatTheyHold)
{
    const struct
    {
        const char *name;
        const char *refused;
    } cases[] = {
        {"Data.zip", ""},
        {"Docs: 2026-12.zip", "\":\""},
        {"a<b>c?d:e.zip", "\"<\", \">\", \"?\" and \":\""},
        {"say \"yes\" | no.zip", "\"\"\" and \"|\""},
        {"back\\slash*.zip", "\"\\\" and \"*\""},
        {"tab\there.zip", "control characters"},
        {"Old.", "a trailing dot"},
        {"Old ", "a trailing blank"},
        {"What?.", "\"?\" and a trailing dot"},
    };
    for (const char *type : {"vfat", "exfat", "ext4"}) {
        const DestinationFileSystem disk(mountOf(QString::fromLatin1(type)));
        for (const auto &each : cases) {
            SCOPED_TRACE(std::string(type) + ": " + each.name);
            const QString name = QString::fromUtf8(each.name);
            const QString refused = disk.family() == DestinationFileSystem::Family::Other ? QString() : QString::fromUtf8(each.refused);
            EXPECT_EQ(disk.refusedIn(name), refused);
            EXPECT_EQ(disk.refusedNameText(QStringLiteral("The archive's name"), name).isEmpty(), refused.isEmpty());
        }
    }
    EXPECT_EQ(DestinationFileSystem(mountOf("exfat")).refusedNameText(QStringLiteral("The archive's name"), "Docs: 2026-12.zip"),
              "The archive's name \"Docs: 2026-12.zip\" holds \":\", which the exFAT file system of /media/stick does not "
              "take in a name (it takes no \" * : < > ? \\ |, no control characters, and no dot or blank at a name's "
              "end): choose another name.");
}

} // namespace
