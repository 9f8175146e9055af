/*
 * Checks how byte counts are turned into text, how the space of a drive is read and how a drive is
 * put into words. The first tests call the formatters under a set locale and compare the real file
 * system with what df prints. The fixture tests put a FakeDrives table in place of the machine's
 * drives, so their paths need not exist. The last test builds a small main window whose CD page
 * answers which devices are writers, and records what it was asked.
 */
#include "program/store/modfreespace.h"

#include "platform/system/driveinfo.h"
#include "tests/testmain/fakedrives.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testdriveinfo.h"
#include "tests/testmain/testenvironment.h"

#include <QLocale>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace modFreeSpace;

// Runs with a locale whose digit grouping is known.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    // Scopes may overlap: they end in reverse order, so each puts back the locale it found and the
    // outermost one restores the default of the process.
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    // A default-constructed QLocale is the current default. Members are initialised before the
    // constructor body runs, so this holds the locale from before setDefault.
    QLocale m_saved;
};

TEST(modFreeSpace, FormatSpaceSwitchesFromKbToMbAboveOneMegabyte)
{
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case { double bytes; const char *text; };
    // The unit changes one byte above 1048576, which itself is still 1,024 Kb. Values are rounded:
    // 511 / 1024 gives 0, 1536 / 1024 = 1.5 gives 2, and 80000000000 / 1048576 = 76293.9 gives
    // 76,294. The last row is 2^53 / 2^20 = 2^33, too large for a 32-bit count of megabytes.
    const Case cases[] = {
        {0, "0 Kb"},
        {511, "0 Kb"},
        {1536, "2 Kb"},
        {1048576, "1,024 Kb"},
        {1048577, "1 MB"},
        {80000000000.0, "76,294 MB"},
        {12884901888.0, "12,288 MB"},
        {9007199254740992.0, "8,589,934,592 MB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatSpace(c.bytes), c.text) << c.bytes;
}

TEST(modFreeSpace, FormatSpaceUsesTheUsersThousandsSeparator)
{
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatSpace(80000000000.0), "76.294 MB");
    // Qt's C locale leaves out group separators by default, yet the text is expected to be
    // grouped, here with a comma.
    LocaleScope c(QLocale::c());
    EXPECT_EQ(FormatSpace(80000000000.0), "76,294 MB");
}

TEST(modFreeSpace, CULongReadsTheBytesUnsigned)
{
    EXPECT_EQ(CULong(0xFF, 0xFF, 0xFF, 0xFF), 4294967295.0);
    // The lowest byte comes first: 1 + 2 * 256 + 3 * 65536 + 132 * 16777216 = 2214789633. The top
    // bit is set, so a signed 32-bit sum would come out negative.
    EXPECT_EQ(CULong(0x01, 0x02, 0x03, 0x84), 2214789633.0);
    EXPECT_EQ(CULong(0, 0, 0, 0), 0.0);
}

// df's size and available bytes of the file system holding path.
std::pair<double, double> dfSizeAndAvailable(const QString &path)
{
    QProcess df;
    df.start("df", {"-B1", "--output=size,avail", path});
    df.waitForFinished();
    const QStringList fields = QString::fromLocal8Bit(df.readAllStandardOutput()).split('\n').value(1).simplified().split(' ');
    return {fields.value(0).toDouble(), fields.value(1).toDouble()};
}

TEST(modFreeSpace, CapacityAndFreeSpaceAgreeWithDf)
{
    const QString folder = TestEnvironment::root();
    // Other programs may write and delete meanwhile: the free space is compared in a moment
    // df saw the same before and after it was read.
    for (int attempt = 0;; ++attempt) {
        const auto before = dfSizeAndAvailable(folder);
        // The blanks around the path must be ignored.
        const double capacity = GetCapacity("  " + folder + "  ");
        // The folder does not exist, so the figure has to come from the file system that would
        // hold it.
        const double free = GetFreeSpace(folder + "/not/made/yet");
        const auto after = dfSizeAndAvailable(folder);
        ASSERT_GT(before.first, 0);
        if (before != after) {
            // Attempts 0 to 599 each sleep 100 ms, so the test gives up after about a minute.
            ASSERT_LT(attempt, 600) << "the free space never held still for a moment";
            QThread::msleep(100);
            continue;
        }
        EXPECT_EQ(capacity, before.first);
        // Equal df readings do not rule out a change that was undone in between, hence the margin
        // of 1 MiB for the free space but none for the capacity.
        EXPECT_NEAR(free, before.second, 1024 * 1024);
        EXPECT_EQ(FormatCapacity(folder), FormatSpace(capacity));
        break;
    }
}

TEST(modFreeSpace, MountedDrivesArePhrasedByTheirKind)
{
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    // The kind depends on the machine the test runs on, so only the start of the phrase is
    // compared.
    const DriveInfo home = DriveInfoProvider::instance().driveFor(TestEnvironment::root());
    const QString phrase = GetDriveDescription(TestEnvironment::root());
    switch (home.kind) {
    case DriveInfo::Fixed: EXPECT_TRUE(phrase.startsWith("a fixed disk, Capacity ")) << phrase.toStdString(); break;
    case DriveInfo::RamDisk: EXPECT_TRUE(phrase.startsWith("a ramdisk, Free Space ")) << phrase.toStdString(); break;
    case DriveInfo::Remote: EXPECT_TRUE(phrase.startsWith("a remote disk, Capacity ")) << phrase.toStdString(); break;
    default: ADD_FAILURE() << "unexpected kind for " << home.fileSystemType.toStdString();
    }
    for (const DriveInfo &mounted : DriveInfoProvider::instance().drives()) {
        // A root path of one character is "/", for which the description is empty, as the
        // fixture's table below shows.
        if (mounted.fileSystemType == "tmpfs" && mounted.ready && mounted.rootPath.size() > 1) {
            EXPECT_EQ(GetDriveDescription(mounted.rootPath), "a ramdisk, Free Space " + FormatFreeSpace(mounted.rootPath));
        }
    }
}

// The kind is not passed in but comes from classifyDrive, so the phrase tests cover that
// classification too.
DriveInfo drive(const char *root, const char *type, bool removable, bool ready, const char *device = "")
{
    DriveInfo info;
    info.rootPath = root;
    info.device = device;
    info.fileSystemType = type;
    info.removable = removable;
    info.ready = ready;
    info.kind = classifyDrive(info.fileSystemType, removable);
    info.bytesTotal = 80000000000;
    info.bytesAvailable = 12884901888;
    // Differs from bytesAvailable on purpose: 20000000000 bytes would read 19,073 MB, so a phrase
    // built from the wrong field shows up.
    info.bytesFree = 20000000000;
    return info;
}

class DriveDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto fake = std::make_unique<FakeDrives>();
        // Every path also lies below "/", so the tests rely on the deepest root being chosen:
        // /mnt/offline/x must find the drive that is not ready, not the ready one at "/".
        fake->list = {
            drive("/", "ext4", false, true),
            drive("/mnt/offline", "ext4", false, false),
            drive("/mnt/share", "nfs4", false, true),
            drive("/mnt/smb", "cifs", false, false),
            drive("/media/usb", "vfat", true, true),
            drive("/media/floppy", "vfat", true, false),
            drive("/media/cd", "iso9660", true, true, "/dev/sr0"),
            drive("/media/cdempty", "iso9660", true, false, "/dev/sr0"),
            drive("/media/burner", "udf", true, true, "/dev/sr1"),
            drive("/media/burnerempty", "udf", true, false, "/dev/sr1"),
            drive("/run/ram", "tmpfs", false, true),
            drive("/run/ramoff", "tmpfs", false, false),
            drive("/proc", "", false, true),
        };
        TestDriveInfo::install(std::move(fake));
    }
    void TearDown() override { TestDriveInfo::install(nullptr); }

    LocaleScope m_english{QLocale(QLocale::English, QLocale::UnitedStates)};
};

TEST_F(DriveDescriptionTest, PhraseFollowsTheKindAndReadinessOfTheDrive)
{
    const QString sizes = ", Capacity 76,294 MB, Free Space 12,288 MB";
    struct Case { const char *path; QString phrase; };
    // Readiness matters differently by kind: a fixed, remote or RAM drive that is not ready is
    // "unavailable.", while a removable or CD drive keeps its name and says why. A ramdisk shows
    // no capacity. "/" itself has no phrase, though /home/user/backups on the same drive has one.
    const Case cases[] = {
        {"/home/user/backups", "a fixed disk" + sizes},
        {"/mnt/offline/x", "unavailable."},
        {"/mnt/share/backups", "a remote disk" + sizes},
        {"/mnt/smb", "unavailable."},
        {"/media/usb/x", "a removable disk" + sizes},
        {"/media/floppy", "a removable disk, but there is no disk inserted."},
        {"/media/cd/x", "a CD-ROM" + sizes},
        {"/media/cdempty", "a CD-ROM.  Read Only"},
        {"/run/ram/x", "a ramdisk, Free Space 12,288 MB"},
        {"/run/ramoff", "unavailable."},
        {"/proc/1", ""},
        {"/", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetDriveDescription(c.path), c.phrase) << c.path;
}

TEST_F(DriveDescriptionTest, NotReadyDrivesHaveNoSpace)
{
    // The table gives this drive the same sizes as the others, so the 0 can only come from its
    // ready flag.
    EXPECT_EQ(GetCapacity("/mnt/offline"), 0.0);
    EXPECT_EQ(FormatFreeSpace("/mnt/offline"), "0 Kb");
    EXPECT_EQ(GetFreeSpace("  /media/usb/dir  "), 12884901888.0);
}

// Stands in for the main window's CD options page.
class DiscWriterPage : public QWidget, public CDRWDriveLetters
{
public:
    explicit DiscWriterPage(QWidget *parent) : QWidget(parent) { setObjectName("CDRWOptions"); }
    bool IsCDRWDriveLetter(const QString &sDriveLetter) const override
    {
        asked.append(sDriveLetter);
        return sDriveLetter == "/dev/sr1";
    }
    // Mutable because the query is const. The order is kept, so a test can tell which name was
    // asked about first.
    mutable QStringList asked;
};

TEST_F(DriveDescriptionTest, DiscWritersAreAskedOfTheMainWindowsCdPage)
{
    // Without a main window no drive is a writer.
    EXPECT_EQ(GetDriveDescription("/media/burner"), "a CD-ROM, Capacity 76,294 MB, Free Space 12,288 MB");

    QWidget frmMain;
    frmMain.setObjectName("frmMain");
    // Owned by frmMain, which deletes it at the end of the test.
    auto *page = new DiscWriterPage(&frmMain);
    EXPECT_EQ(GetDriveDescription("/media/burner/x"), "a CD-Writer, Capacity 76,294 MB, Free Space 12,288 MB");
    EXPECT_EQ(GetDriveDescription("/media/burnerempty"), "a CD-Writer.  Disk not writable");
    EXPECT_EQ(GetDriveDescription("/media/cd"), "a CD-ROM, Capacity 76,294 MB, Free Space 12,288 MB");
    // One question for each description since the window exists, and each about the device, not
    // the path or the mount point.
    EXPECT_EQ(page->asked, QStringList({"/dev/sr1", "/dev/sr1", "/dev/sr0"}));

    // A destination is on a writer when it lies on a disc mounted from one, or names the
    // writer itself (a blank disc is never mounted).
    page->asked.clear();
    EXPECT_TRUE(IsOnDiscWriter("/media/burner/x"));
    EXPECT_TRUE(IsOnDiscWriter("/dev/sr1"));
    EXPECT_FALSE(IsOnDiscWriter("/media/cd"));
    EXPECT_FALSE(IsOnDiscWriter(""));
    // The path is asked about as it stands first; the page only knows /dev/sr1, so the yes comes
    // from the later question about the device of the drive.
    EXPECT_EQ(page->asked.first(), "/media/burner/x");
    EXPECT_TRUE(page->asked.contains("/dev/sr1"));
}

} // namespace
