/*
 * Checks registry-style settings and file type calls against the desktop stores they end up in.
 * Values under the program's key are compared with QSettings, a value under the Run key with an
 * autostart desktop entry, and file types with MIME packages, a desktop entry and the answers of
 * xdg-mime. Most tests write through one side and read through the other. The stores outlive a
 * test, so the fixtures clear them and the autostart test deletes its own entry.
 */
#include "program/store/modregistry.h"

#include "platform/desktop/desktopentry.h"
#include "platform/desktop/fileassociations.h"
#include "platform/desktop/xdgfolders.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace modRegistry;

const QString programKey = QStringLiteral("Software\\Pendrel");
const QString runKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Makes missing parent folders and replaces an existing file. A failed ASSERT_TRUE leaves only
// this helper, so the calling test goes on with the failure recorded.
void writeRegistryText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class modRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings("Pendrel", "Pendrel").clear(); }
    void TearDown() override { QSettings("Pendrel", "Pendrel").clear(); }
};

TEST_F(modRegistryTest, GetSettingStringGivesTheDefaultForAnythingButAString)
{
    {
        // The block ends this object before the reads begin, and its destructor writes pending
        // changes to the store.
        QSettings settings("Pendrel", "Pendrel");
        settings.setValue("Empty", QString());
        // A 7 could be turned into text, yet a value not stored as a string must give the default.
        settings.setValue("Number", QVariant::fromValue<qint16>(7));
        settings.setValue("Bytes", QByteArray("abc"));
        settings.setValue("List", QStringList({"a", "b"}));
    }
    struct Case { QString path; QString name; QString expected; };
    // An empty string that exists is a value and comes back as it is, not as the default. The last
    // row looks for the same name outside the program's key, where it must not be found.
    const Case cases[] = {
        {programKey + "\\Missing", "Empty", "dflt"},
        {programKey, "Missing", "dflt"},
        {programKey, "Number", "dflt"},
        {programKey, "Bytes", "dflt"},
        {programKey, "List", "dflt"},
        {programKey, "Empty", ""},
        {"Software\\Elsewhere", "Empty", "dflt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetSettingString(HKEY_CURRENT_USER, c.path, c.name, "dflt"), c.expected) << c.name.toStdString();
}

TEST_F(modRegistryTest, SaveSettingStringMakesThePathAndReadsBackWhole)
{
    const QString deep = programKey + "\\Windows\\List";
    SaveSettingString(HKEY_CURRENT_USER, deep, "WindowPos", " 100, 200,9000 ,6000 ");
    // The lower-case name finds the value saved as WindowPos, so case does not matter in names.
    EXPECT_EQ(GetSettingString(HKEY_CURRENT_USER, deep, "windowpos"), " 100, 200,9000 ,6000 ");
    SaveSettingString(HKEY_CURRENT_USER, deep, "", "default value");
    EXPECT_EQ(GetSettingString(HKEY_CURRENT_USER, deep, ""), "default value");
    // A NUL ends the text that is read.
    SaveSettingString(HKEY_CURRENT_USER, programKey, "Cut", QString("abc") + QChar(0) + "def");
    EXPECT_EQ(GetSettingString(HKEY_CURRENT_USER, programKey, "Cut"), "abc");

    DeleteSettingString(HKEY_CURRENT_USER, deep, "WINDOWPOS");
    EXPECT_EQ(GetSettingString(HKEY_CURRENT_USER, deep, "WindowPos", "gone"), "gone");
    DeleteSettingString(HKEY_CURRENT_USER, deep, "");
    DeleteKey(HKEY_CURRENT_USER, deep);
    EXPECT_FALSE(RegistryKey::open(HKEY_CURRENT_USER, deep).isOpen());
}

TEST(modRegistry, StripTerminator)
{
    const QChar nul(0);
    struct Case { QString input; QString expected; };
    // The text is cut at the first NUL: one at the start leaves nothing, and text without one
    // passes unchanged.
    const Case cases[] = {
        {QString("abc") + nul + "def", "abc"},
        {"abc", "abc"},
        {QString(nul) + "abc", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StripTerminator(c.input), c.expected);
}

TEST_F(modRegistryTest, QueryValueExKeepsTheTerminatorAndRefusesOtherTypes)
{
    {
        QSettings settings("Pendrel", "Pendrel");
        settings.setValue("Text", "abcd");
        settings.setValue("Number", QVariant::fromValue<qint16>(-2));
        settings.setValue("Bytes", QByteArray("abc"));
    }
    const RegistryKey key = RegistryKey::open(HKEY_CURRENT_USER, programKey);
    QVariant value = "untouched";
    EXPECT_EQ(QueryValueEx(key, "Text", value), 0);
    // The terminator stays on here, five characters for abcd, where GetSettingString cuts it off.
    EXPECT_EQ(value, QString("abcd") + QChar(0));
    EXPECT_EQ(QueryValueEx(key, "Number", value), 0);
    // The stored 16-bit -2 comes out as a 32-bit -2, its sign kept.
    EXPECT_EQ(value, QVariant(qint32(-2)));

    value = "untouched";
    // An unsupported type gives -1, while a missing name and a key that is not open both give
    // FileNotFound. The variable must keep its content through these three failures.
    EXPECT_EQ(QueryValueEx(key, "Bytes", value), -1);
    EXPECT_EQ(QueryValueEx(key, "Missing", value), Registry::FileNotFound);
    EXPECT_EQ(QueryValueEx(RegistryKey(), "Text", value), Registry::FileNotFound);
    EXPECT_EQ(value, "untouched");
}

TEST(modRegistry, StartUpEntryIsTheAutostartEntry)
{
    // The space in the folder name matters: the command is saved without quotes, and splitting it
    // at spaces would break the path apart.
    QTemporaryDir dir(TestEnvironment::root() + "/My Apps XXXXXX");
    const QString program = dir.filePath("Pendrel");
    writeRegistryText(program, "");
    // Written as the options page writes it: the path as it stands, then the switch.
    SaveSettingString(HKEY_LOCAL_MACHINE, runKey, "Pendrel", program + " /autostart");
    const QString entry = XdgFolders::configHome() + "/autostart/Pendrel.desktop";
    EXPECT_EQ(DesktopEntry::splitExec(DesktopEntry::load(entry).value("Exec")), QStringList({program, "/autostart"}));
    // Reading back gives the path in quotes, although it was saved without them.
    EXPECT_EQ(GetSettingString(HKEY_LOCAL_MACHINE, runKey, "Pendrel"), '"' + program + "\" /autostart");

    DeleteSettingString(HKEY_LOCAL_MACHINE, runKey, "Pendrel");
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(GetSettingString(HKEY_LOCAL_MACHINE, runKey, "Pendrel"), "");
}

// The first three fields are handed to Associate; mimeType is the result expected from the title,
// as PendrelT gives application/x-pendrelt.
struct FileType
{
    const char *title;
    const char *extension;
    const char *description;
    const char *mimeType;
};

const FileType programTypes[] = {
    {"Pendrel", ".ZVB", "Pendrel Configuration", "application/x-pendrel"},
    {"PendrelT", ".ZVT", "Pendrel Template File", "application/x-pendrelt"},
    {"PendrelL", ".ZVL", "Pendrel LogFile", "application/x-pendrell"},
};

class AssociateTest : public ::testing::Test
{
protected:
    // The whole data folder is deleted, so XdgFolders has to point at a scratch location whenever
    // these tests run.
    void TearDown() override
    {
        QDir(XdgFolders::dataHome()).removeRecursively();
        QFile::remove(XdgFolders::configHome() + "/mimeapps.list");
    }

    static QString xdgMime(const QStringList &arguments)
    {
        QProcess process;
        // Outside a desktop session xdg-mime guesses file types with file(1), which does
        // not read the MIME database; in a GNOME session it asks gio, which does.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CURRENT_DESKTOP", "GNOME");
        process.setProcessEnvironment(environment);
        process.start("xdg-mime", arguments);
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // The content is ordinary INI text, the same for each extension, so the type found has to come
    // from the file name.
    static QString fileType(const QString &extension)
    {
        const QString sample = TestEnvironment::root() + "/sample" + extension;
        writeRegistryText(sample, "[Backup]\nStatus=OK\n");
        return xdgMime({"query", "filetype", sample});
    }
};

TEST_F(AssociateTest, TheProgramOpensItsThreeFileTypesUntilRemoved)
{
    for (const FileType &type : programTypes)
        Associate(type.title, type.extension, type.description, "", "");

    for (const FileType &type : programTypes) {
        EXPECT_EQ(xdgMime({"query", "default", type.mimeType}), "Pendrel.desktop") << type.title;
        EXPECT_EQ(fileType(type.extension), type.mimeType);
        EXPECT_EQ(fileType(QString(type.extension).toLower()), type.mimeType);
        EXPECT_TRUE(readText(FileAssociations::packagePath(type.title)).contains(QStringLiteral("<comment>%1</comment>").arg(type.description)));
    }
    QProcess validate;
    validate.start("desktop-file-validate", {FileAssociations::desktopEntryPath()});
    ASSERT_TRUE(validate.waitForFinished());
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    const DesktopEntry entry = DesktopEntry::load(FileAssociations::desktopEntryPath());
    EXPECT_EQ(DesktopEntry::splitExec(entry.value("Exec")), QStringList({QCoreApplication::applicationFilePath(), "%f"}));
    // One desktop entry serves the three types and lists them in the order they were associated.
    EXPECT_EQ(entry.list("MimeType"), QStringList({"application/x-pendrel", "application/x-pendrelt", "application/x-pendrell"}));

    for (const FileType &type : programTypes)
        RemoveAssociate(type.title, type.extension);

    for (const FileType &type : programTypes) {
        EXPECT_EQ(xdgMime({"query", "default", type.mimeType}), "") << type.title;
        // What is reported now depends on the system's own MIME database, so the test only asks
        // that it is not the program's type.
        EXPECT_NE(fileType(type.extension), type.mimeType);
        EXPECT_FALSE(QFile::exists(FileAssociations::packagePath(type.title)));
    }
    // With the three types removed, the desktop entry they shared goes as well.
    EXPECT_FALSE(QFile::exists(FileAssociations::desktopEntryPath()));
}

TEST_F(AssociateTest, AnExistingTypeKeepsItsDescription)
{
    Associate("Pendrel", ".ZVB", "Pendrel Configuration", "", "");
    // Title and extension differ from the first call only in case, so this is the same type: the
    // first description stays and no second glob is added.
    Associate("pendrel", ".zvb", "Something Else", "", "");
    const QString package = readText(FileAssociations::packagePath("Pendrel"));
    EXPECT_TRUE(package.contains("<comment>Pendrel Configuration</comment>")) << package.toStdString();
    EXPECT_EQ(package.count("<glob "), 1);
}

TEST_F(AssociateTest, ParametersTakeThePlaceOfTheFile)
{
    // The outer spaces are dropped and %1 becomes the desktop entry's %f. No further %f is
    // appended, unlike the default command used for empty parameters.
    Associate("Pendrel", ".ZVB", "Pendrel Configuration", "", "  /open %1  ");
    const DesktopEntry entry = DesktopEntry::load(FileAssociations::desktopEntryPath());
    EXPECT_EQ(DesktopEntry::splitExec(entry.value("Exec")), QStringList({QCoreApplication::applicationFilePath(), "/open", "%f"}));
}

TEST_F(AssociateTest, TheIconIsInstalledUnderTheTypesIconName)
{
    const QString picture = TestEnvironment::root() + "/type icon.png";
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    // The picture is given as path,index, so the ,1 has to come off to find the file. The
    // installed name is the MIME type with a hyphen for its slash.
    Associate("Pendrel", ".ZVB", "Pendrel Configuration", picture + ",1", "");
    const QString installed = XdgFolders::dataHome() + "/icons/hicolor/48x48/mimetypes/application-x-pendrel.png";
    EXPECT_TRUE(QFile::exists(installed));
    // The icon of another program's type whose name only starts like ours stays.
    const QString other = XdgFolders::dataHome() + "/icons/hicolor/48x48/mimetypes/application-x-pendrel.other.png";
    // QImage makes no folders, so this save relies on Associate having created the icon folder
    // above.
    ASSERT_TRUE(image.save(other));
    RemoveAssociate("Pendrel", ".ZVB");
    EXPECT_FALSE(QFile::exists(installed));
    EXPECT_TRUE(QFile::exists(other));
}

TEST_F(AssociateTest, NoTypeNameWritesNothingAndRemovingAnUnknownTypeStillRefreshes)
{
    // A package dropped in by hand reaches the database only when it is rebuilt.
    const QString globs = XdgFolders::dataHome() + "/mime/globs2";
    writeRegistryText(XdgFolders::dataHome() + "/mime/packages/other.xml",
              "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
              "<mime-type type=\"application/x-other\"><comment>Other</comment><glob pattern=\"*.oth\"/></mime-type></mime-info>\n");

    // An empty title must end the call before any rebuild; a rebuild would have written globs2
    // from the waiting package.
    Associate("", ".ZVB", "Pendrel Configuration", "", "");
    EXPECT_FALSE(QFile::exists(globs));
    EXPECT_FALSE(QFile::exists(FileAssociations::desktopEntryPath()));
    EXPECT_FALSE(QFile::exists(XdgFolders::configHome() + "/mimeapps.list"));

    // This type was not registered, yet the database is rebuilt and takes in the waiting package:
    // globs2 then holds a line such as 50:application/x-other:*.oth.
    RemoveAssociate("Never", ".NVR");
    EXPECT_TRUE(readText(globs).contains("application/x-other:*.oth"));
    EXPECT_EQ(QDir(XdgFolders::dataHome() + "/mime/packages").entryList(QDir::Files), QStringList({"other.xml"}));
    EXPECT_FALSE(QFile::exists(XdgFolders::configHome() + "/mimeapps.list"));
}

} // namespace
