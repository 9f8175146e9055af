/*
 * Checks that registry-style keys and values are kept in the places this platform has for them.
 * Values below the program key under CurrentUser live in the program's QSettings, and values of
 * the Run key under LocalMachine are autostart entries. The tests write on one side and look on
 * the other, through RegistryKey, QSettings or AutostartEntry. Failures come back as status codes,
 * from a call itself or from the status of the key that create returns. The tests share one
 * settings store, so the fixture empties it around each of them.
 */
#include "platform/desktop/autostartentry.h"
#include "platform/system/registry.h"
#include "tests/testmain/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSize>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace Registry;

const QString programKey = QStringLiteral("Software\\Pendrel");
const QString runKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// Clearing before a test as well as after it removes what an interrupted run may have left. Only
// the settings are cleared: a test that makes an autostart entry has to delete it itself.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings("Pendrel", "Pendrel").clear(); }
    void TearDown() override { QSettings("Pendrel", "Pendrel").clear(); }

    // Opens the key anew for each read and does not check that it opened: for a missing key the
    // query itself reports FileNotFound, which the caller gets through status.
    static QVariant read(const QString &path, const QString &name, ValueType *type = nullptr, qint32 *status = nullptr)
    {
        QVariant data;
        const qint32 result = RegistryKey::open(CurrentUser, path).query(name, type, &data);
        if (status)
            *status = result;
        return data;
    }
};

TEST_F(RegistryTest, NamesMatchWithoutRegardToCase)
{
    ASSERT_EQ(RegistryKey::create(CurrentUser, programKey).setString("ViewSortKey", "2"), Success);
    EXPECT_EQ(read("SOFTWARE\\pendrel", "ViewSortkey"), "2");
    // Written in other letter case, the value must replace the first one and not join it: one
    // entry remains, in the spelling of the first write, now holding 3.
    ASSERT_EQ(RegistryKey::create(CurrentUser, "software\\PENDREL").setString("VIEWSORTKEY", "3"), Success);
    QSettings settings("Pendrel", "Pendrel");
    EXPECT_EQ(settings.childKeys(), QStringList({"ViewSortKey"}));
    EXPECT_EQ(settings.value("ViewSortKey"), "3");

    // Keys below the program key become QSettings groups, so this value is Windows/List/Pos there;
    // the last check of the test looks it up by that name.
    ASSERT_EQ(RegistryKey::create(CurrentUser, programKey + "\\Windows\\List").setString("Pos", "1,2"), Success);
    EXPECT_EQ(read(programKey + "\\WINDOWS\\list", "pos"), "1,2");
    EXPECT_EQ(RegistryKey::open(CurrentUser, programKey + "\\windows").deleteValue("none"), FileNotFound);
    EXPECT_EQ(RegistryKey::open(CurrentUser, programKey + "\\WINDOWS\\LIST").deleteValue("POS"), Success);
    EXPECT_FALSE(settings.contains("Windows/List/Pos"));
}

TEST_F(RegistryTest, StringsComeBackWholeAndTheDefaultValueHasTheEmptyName)
{
    RegistryKey key = RegistryKey::create(CurrentUser, programKey);
    // Texts that an INI settings file could change if they were not escaped: a comma separates
    // list items, outer blanks are trimmed, a leading @ marks an encoded value, and a zero
    // character could cut the text short.
    const QString texts[] = {"", "a, b", " blanks ", "@odd", QString("ab") + QChar(0) + "cd", "Ünïcødé"};
    for (const QString &text : texts) {
        ASSERT_EQ(key.setString("Value", text), Success);
        ValueType type = None;
        EXPECT_EQ(read(programKey, "Value", &type), text);
        EXPECT_EQ(type, String);
    }
    // The unnamed value and one that is really named Default must not share an entry, or the
    // second write would overwrite the first.
    ASSERT_EQ(key.setString("", "default"), Success);
    ASSERT_EQ(key.setString("Default", "named"), Success);
    EXPECT_EQ(read(programKey, ""), "default");
    EXPECT_EQ(read(programKey, "Default"), "named");
}

TEST_F(RegistryTest, ValueTypes)
{
    {
        // Written through QSettings directly, to get stored types other than strings. The block
        // ends the object's life before the reads, and its destructor writes out pending changes.
        QSettings settings("Pendrel", "Pendrel");
        settings.setValue("Number", QVariant::fromValue<qint16>(-5));
        settings.setValue("Bytes", QByteArray("\x01\x02", 2));
        settings.setValue("List", QStringList({"a", "b"}));
        settings.setValue("Size", QSize(1, 2));
    }
    struct Case { const char *name; ValueType type; QVariant data; };
    // A 16-bit -5 comes back as a 32-bit -5, its sign kept. A QSize has no registry type, so its
    // type is None, but its data is still handed over.
    const Case cases[] = {
        {"Number", DWord, QVariant(qint32(-5))},
        {"Bytes", Binary, QVariant(QByteArray("\x01\x02", 2))},
        {"List", MultiString, QVariant(QStringList({"a", "b"}))},
        {"Size", None, QVariant(QSize(1, 2))},
    };
    for (const Case &c : cases) {
        // Starts as a type that no case expects, so a query that leaves it unset fails the check.
        ValueType type = String;
        EXPECT_EQ(read(programKey, c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
}

TEST_F(RegistryTest, KeysComeAndGoWithTheirPaths)
{
    qint32 status = Success;
    read(programKey + "\\A", "x", nullptr, &status);
    EXPECT_EQ(status, FileNotFound);
    EXPECT_FALSE(RegistryKey::open(CurrentUser, programKey + "\\A").isOpen());
    // The program's own key opens even while the settings are empty, unlike the key A below it.
    EXPECT_TRUE(RegistryKey::open(CurrentUser, programKey).isOpen());

    // One value in the innermost key is enough for A and A\B to open too, though neither holds a
    // value of its own.
    ASSERT_EQ(RegistryKey::create(CurrentUser, programKey + "\\A\\B\\C").setString("x", "1"), Success);
    EXPECT_TRUE(RegistryKey::open(CurrentUser, programKey + "\\a").isOpen());
    EXPECT_TRUE(RegistryKey::open(CurrentUser, programKey + "\\a\\b").isOpen());
    // A key with keys below it stays; the innermost goes first.
    EXPECT_EQ(RegistryKey::remove(CurrentUser, programKey + "\\A\\B"), AccessDenied);
    EXPECT_EQ(RegistryKey::remove(CurrentUser, programKey + "\\a\\b\\c"), Success);
    EXPECT_FALSE(RegistryKey::open(CurrentUser, programKey + "\\A\\B\\C").isOpen());
    EXPECT_EQ(RegistryKey::remove(CurrentUser, programKey + "\\A\\B\\C"), FileNotFound);
}

TEST_F(RegistryTest, OnlyKeysWithACounterpartExist)
{
    for (quint32 root : {ClassesRoot, CurrentUser, LocalMachine}) {
        EXPECT_FALSE(RegistryKey::open(root, "Software\\Other").isOpen());
        // A refused create still returns a key object; its status tells why it cannot be used.
        EXPECT_EQ(RegistryKey::create(root, "Software\\Other").status(), AccessDenied);
    }
    EXPECT_FALSE(RegistryKey::open(LocalMachine, programKey).isOpen());
    RegistryKey key = RegistryKey::create(CurrentUser, programKey);
    // QSettings separates groups with a slash, so a/b would end up as value b in group a. Such
    // names are refused for values and keys alike, and nothing is stored.
    EXPECT_EQ(key.setString("a/b", "x"), InvalidParameter);
    EXPECT_EQ(RegistryKey::create(CurrentUser, programKey + "\\a/b").status(), InvalidParameter);
    EXPECT_TRUE(QSettings("Pendrel", "Pendrel").allKeys().isEmpty());
}

TEST_F(RegistryTest, RunValuesAreAutostartEntries)
{
    const QString command = QStringLiteral("\"/opt/My Apps/Pendrel\" /autostart");
    // The Run key opens before there is any entry in it. The same object is used after the write
    // below, made through another key object, and must see the new value.
    RegistryKey run = RegistryKey::open(LocalMachine, runKey);
    ASSERT_TRUE(run.isOpen());
    ValueType type = None;
    QVariant data;
    EXPECT_EQ(run.query("Pendrel", &type, &data), FileNotFound);

    ASSERT_EQ(RegistryKey::create(LocalMachine, "software\\microsoft\\windows\\currentversion\\run").setString("Pendrel", command), Success);
    EXPECT_TRUE(AutostartEntry::command("Pendrel").has_value());
    EXPECT_EQ(run.query("PENDREL", &type, &data), Success);
    EXPECT_EQ(type, String);
    EXPECT_EQ(data, command);

    // The value name becomes the name of a .desktop file, so ../x would point outside the
    // autostart folder, and an empty name would name no entry.
    EXPECT_EQ(run.setString("../x", command), InvalidParameter);
    EXPECT_EQ(run.setString("", command), InvalidParameter);
    EXPECT_EQ(RegistryKey::remove(LocalMachine, runKey), AccessDenied);
    EXPECT_EQ(run.deleteValue("pendrel"), Success);
    EXPECT_EQ(run.deleteValue("pendrel"), FileNotFound);
    EXPECT_FALSE(QFile::exists(AutostartEntry::folder() + "/Pendrel.desktop"));
}

// The settings file and the autostart entry the program makes, with their folders, are
// written by the user alone whatever the umask (here one that lets anyone write): Qt would
// make the settings' folder and file as the umask has them.
TEST_F(RegistryTest, TheFilesAndFoldersItMakesAreTheUsersAloneUnderAnyUmask)
{
    const QString settingsFile = QSettings("Pendrel", "Pendrel").fileName();
    const QString settingsFolder = QFileInfo(settingsFile).path();
    const QString autostartFolder = AutostartEntry::folder();
    const QString autostartFile = autostartFolder + "/Pendrel.desktop";
    for (const mode_t mask : {mode_t(0), mode_t(002)}) {
        SCOPED_TRACE("umask 0" + QString::number(mask, 8).toStdString());
        // With the folders gone, each pass has to create them and their files again; those left
        // from before would keep their old permissions and prove nothing about this umask.
        ASSERT_TRUE(QDir(settingsFolder).removeRecursively());
        ASSERT_TRUE(QDir(autostartFolder).removeRecursively());
        // The umask holds for the whole process. Both results are kept and checked only after it
        // is put back, as a failing ASSERT would leave the test with the loose mask still set.
        const mode_t before = ::umask(mask);
        const qint32 set = RegistryKey::create(CurrentUser, programKey).setString("ViewSortKey", "2");
        const qint32 run = RegistryKey::create(LocalMachine, runKey).setString("Pendrel", "/opt/Pendrel /autostart");
        ::umask(before);
        ASSERT_EQ(set, Success);
        ASSERT_EQ(run, Success);
        EXPECT_EQ(read(programKey, "ViewSortKey"), "2");
        for (const QString &made : {settingsFolder, settingsFile, autostartFolder, autostartFile}) {
            ASSERT_TRUE(QFileInfo::exists(made)) << made.toStdString();
            // Only writing by group and others is ruled out; whether they may read is not checked.
            EXPECT_EQ(QFileInfo(made).permissions() & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions())
                << made.toStdString();
        }
        // The fixture does not remove autostart entries, so each pass deletes its own.
        EXPECT_EQ(RegistryKey::open(LocalMachine, runKey).deleteValue("Pendrel"), Success);
    }
}

} // namespace
