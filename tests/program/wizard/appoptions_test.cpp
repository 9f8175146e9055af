/*
 * Checks the options dialog, its pages and the tip window by their effects outside the program:
 * stored settings, autostart and desktop entries, file type registrations, service menu files and
 * the application log. Ticking a box on a page acts on the desktop at once, while the dialog's
 * settings are read back from the store after it has been closed. The fixtures clear the settings
 * around each test, because a value left behind would change what the next dialog loads. Helper
 * classes redirect PATH and the XDG folders for as long as they live, so registration tests can
 * start from nothing and count the runs of the database tools. Where an outside tool or the right
 * to give files away is missing, the test concerned is skipped.
 */
#include "platform/desktop/autostartentry.h"
#include "platform/desktop/desktopentry.h"
#include "platform/desktop/fileassociations.h"
#include "platform/desktop/xdgfolders.h"
#include "platform/desktop/shellintegration.h"
#include "platform/profile/inifile.h"
#include "platform/dialogs/dialogrunner.h"
#include "program/store/appsettings.h"
#include "program/store/modregistry.h"
#include "program/store/runlog.h"
#include "program/ui/backcolour.h"
#include "program/ui/animatedrects.h"
#include "program/ui/infotips.h"
#include "program/ui/listview.h"
#include "program/ui/listviewheader.h"
#include "program/wizard/applicationoptions.h"
#include "program/wizard/backupoptions.h"
#include "program/wizard/frmappoptions.h"
#include "program/wizard/frmtipofday.h"
#include "tests/testmain/darkpalette.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testanimatedrects.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/testtipofday.h"
#include "tests/testmain/tiphover.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString stored(const QString &name)
{
    return modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", name, "<none>");
}

// Settings are cleared on both sides of a test, so neither an earlier test nor an earlier run
// decides what a dialog loads. The shell integration is removed as well, because a dialog that
// finds nothing stored installs it.
class AppOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings("Pendrel", "Pendrel").clear(); }
    void TearDown() override
    {
        QSettings("Pendrel", "Pendrel").clear();
        ShellIntegration::remove();
    }
};

TEST_F(AppOptionsTest, PagesStartWithTheirDesignValuesAndNeverFail)
{
    ApplicationOptions application;
    // Read by name through Qt's property system, with 0 and 1 as the values of a box. A renamed
    // property would yield an invalid variant, whose number is 0, so of these boxes only
    // chkAutoExpand would reveal it.
    const std::pair<const char *, int> boxes[] = {{"chkStartMinimized", 0}, {"chkSysTray", 0}, {"chkServ", 0},
                                                  {"chkAssociate", 0},      {"chkIntegrate", 0}, {"chkAutoExpand", 1},
                                                  {"chkShowInfoTips", 0}};
    for (const auto &[name, value] : boxes)
        EXPECT_EQ(application.property(name).toInt(), value) << name;
    EXPECT_TRUE(application.CloseTo());
    application.setCloseTo(false);
    EXPECT_FALSE(application.property("CloseTo").toBool());
    // False is the passing answer. The backup page below gives it even while it holds "12x", so
    // that call does not judge the text.
    EXPECT_FALSE(application.Validate(true, true));

    BackupOptions backup;
    EXPECT_EQ(backup.WarningPeriod(), "0");
    EXPECT_EQ(backup.RequiredDelay(), "0");
    backup.setProperty("WarningPeriod", "12x");
    EXPECT_EQ(backup.property("WarningPeriod").toString(), "12x");
    EXPECT_FALSE(backup.Validate(true, true));
}

TEST_F(AppOptionsTest, LoadWithWindowsKeepsExactlyOneQuotedEntry)
{
    ApplicationOptions page;
    // On, off and on again: the second ticking has to end with one entry in the folder, not with
    // another beside the first.
    for (int value : {1, 0, 1}) {
        page.setProperty("chkServ", value);
        EXPECT_EQ(AutostartEntry::command("Pendrel").has_value(), value == 1);
    }
    const QDir autostart(AutostartEntry::folder());
    EXPECT_EQ(autostart.entryList({"*.desktop"}, QDir::Files).size(), 1);
    const DesktopEntry entry = DesktopEntry::load(autostart.filePath("Pendrel.desktop"));
    // Splitting undoes the quoting, so a program path with a blank in it must still come back as
    // one argument, followed by the switch.
    EXPECT_EQ(DesktopEntry::splitExec(entry.value("Exec")),
              QStringList({QCoreApplication::applicationFilePath(), "/autostart"}));
    // An empty text means that the check of the desktop entry found nothing to report.
    EXPECT_EQ(TestEnvironment::desktopEntryErrors(autostart.filePath("Pendrel.desktop")), QString());
    page.setProperty("chkServ", 0);
    EXPECT_TRUE(autostart.entryList({"*.desktop"}, QDir::Files).isEmpty());
}

// What a desktop's own tools make of the associations: xdg-mime, reading the test's XDG
// folders, finds the program's types by extension and the program as their handler.
TEST_F(AppOptionsTest, AssociationsAreWhatXdgMimeReports)
{
    // Returns the tool's answer without its line end. A tool that cannot be started gives an empty
    // text, which the probe below relies on.
    auto xdgMime = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("xdg-mime"), QStringList{"query"} + arguments);
        process.waitForFinished(20000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    QTemporaryDir dir;
    // The extensions are in capitals although the packages register lower-case patterns such as
    // "*.zvb", so the match must ignore case.
    const struct { const char *file; const char *type; } cases[] = {
        {"Daily.ZVB", "application/x-pendrel"}, {"Office.ZVT", "application/x-pendrelt"},
        {"Daily.ZVL", "application/x-pendrell"}};
    for (const auto &c : cases) {
        QFile file(dir.filePath(c.file));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The three files hold the same bytes, so only their names can tell the types apart.
        file.write("[Settings]\n");
    }
    // Asked before anything is registered: tools that work name some type even for an unknown
    // file, so an empty answer means they are not there.
    if (xdgMime({"filetype", dir.filePath("Daily.ZVB")}).isEmpty())
        GTEST_SKIP() << "xdg-mime or mimetype is not installed";
    const QString list = XdgFolders::configHome() + "/mimeapps.list";
    {
        // Another program's default, written before the registration edits the same list. The
        // block closes the file, so the line is on disk by then.
        QFile other(list);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[Default Applications]\ntext/plain=editor.desktop;\n");
    }

    ApplicationOptions page;
    page.setProperty("chkAssociate", 1);
    for (const auto &c : cases) {
        EXPECT_EQ(xdgMime({"filetype", dir.filePath(c.file)}), c.type) << c.file;
        // The handler is reported as the bare file name of a desktop entry, hence the comparison
        // without the folder.
        EXPECT_EQ(xdgMime({"default", c.type}), QFileInfo(FileAssociations::desktopEntryPath()).fileName()) << c.type;
    }
    page.setProperty("chkAssociate", 0);
    // Unticking has to leave no handler for any of the three types, while the other program's line
    // checked below stays.
    for (const auto &c : cases)
        EXPECT_EQ(xdgMime({"default", c.type}), QString()) << c.type;
    QFile kept(list);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("text/plain=editor.desktop;"));
}

// The desktop's database tools replaced by stubs on PATH that note each run.
class DatabaseToolStubs
{
public:
    DatabaseToolStubs() : m_path(qgetenv("PATH"))
    {
        // Each stub appends its own name to one shared file, a line for each run, which is how
        // runs() can count them.
        for (const QString tool : {"update-mime-database", "update-desktop-database"}) {
            QFile stub(m_folder.filePath(tool));
            if (stub.open(QIODevice::WriteOnly))
                stub.write(QStringLiteral("#!/bin/sh\necho %1 >> '%2'\n").arg(tool, m_folder.filePath("runs")).toUtf8());
            stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The stubs' folder comes first and so hides the real tools; the rest of the path still
        // serves other programs.
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_path);
    }
    // Runs before the members go, so PATH no longer names the temporary folder when that is
    // deleted.
    ~DatabaseToolStubs() { qputenv("PATH", m_path); }
    // A copy would put PATH back at the end of its own life, while the first object still needs
    // its stubs.
    DatabaseToolStubs(const DatabaseToolStubs &) = delete;
    DatabaseToolStubs &operator=(const DatabaseToolStubs &) = delete;

    // The tools run since the last call, sorted.
    QStringList runs()
    {
        QFile log(m_folder.filePath("runs"));
        QStringList tools;
        // No file means that no tool ran, and the list stays empty.
        if (log.open(QIODevice::ReadOnly))
            tools = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        // Removing the log is what limits the next call to later runs.
        log.remove();
        // Sorting makes the result independent of the order of the runs: "update-desktop-database"
        // comes before "update-mime-database", so expected lists are written desktop tool first.
        tools.sort();
        return tools;
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_path;
};

// Every file the registration writes, with its modification time.
QMap<QString, QDateTime> registrationFiles()
{
    QMap<QString, QDateTime> files;
    // Walks the whole data folder, hidden files included. Only in fresh folders is the result
    // limited to what the registration wrote.
    QDirIterator it(XdgFolders::dataHome(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        files.insert(info.filePath(), info.lastModified());
    }
    const QFileInfo list(XdgFolders::configHome() + "/mimeapps.list");
    // Entered even when the list does not exist, then with an invalid time, so comparing two
    // snapshots also shows the list appearing or vanishing.
    files.insert(list.filePath(), list.lastModified());
    return files;
}

// The desktop's data and configuration folders, new and empty while it lives: a
// registration made in it is the first, whatever the binary's other tests registered.
class FreshDesktopFolders
{
public:
    FreshDesktopFolders()
    {
        for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            // The old value is noted before the variable is overwritten. The new path is only
            // named here, not created, so the code that writes there first has to make the folder.
            m_before.append({variable, qgetenv(variable)});
            qputenv(variable, QFile::encodeName(m_folder.filePath(variable)));
        }
    }
    ~FreshDesktopFolders()
    {
        // A variable that was not set comes back as an empty one, which the XDG base directory
        // rules treat like an unset one.
        for (const auto &[variable, value] : m_before)
            qputenv(variable, value);
    }
    FreshDesktopFolders(const FreshDesktopFolders &) = delete;
    FreshDesktopFolders &operator=(const FreshDesktopFolders &) = delete;

private:
    QTemporaryDir m_folder;
    QList<std::pair<const char *, QByteArray>> m_before;
};

// What each start does with the association box ticked: the page set up anew.
void registerAsAtStart()
{
    // A new page starts with the box at 0, so setting 1 is a change every time and the
    // registration runs again.
    ApplicationOptions page;
    page.setProperty("chkAssociate", 1);
}

// A start with unchanged types writes no file and runs neither database tool; a file that
// differs from what the registration writes is written again and only its database rebuilt.
TEST_F(AppOptionsTest, ARegistrationRebuildsOnlyTheDatabasesOfTheFilesItChanged)
{
    // Declared before the stubs and destroyed after them. Both must be in place before the first
    // registration, which is expected to find nothing and run both tools.
    const FreshDesktopFolders desktop;
    DatabaseToolStubs tools;
    const QStringList mimeTool{"update-mime-database"};
    const QStringList desktopTool{"update-desktop-database"};
    registerAsAtStart();
    EXPECT_EQ(tools.runs(), desktopTool + mimeTool) << "once each for the three types";

    // Times long past: a file written again would carry the present time.
    const QDateTime past(QDate(2001, 2, 3), QTime(4, 5, 6));
    for (const QString &path : registrationFiles().keys()) {
        QFile file(path);
        // Qt can set a file's time only while the file is open.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(past, QFileDevice::FileModificationTime)) << qPrintable(path);
    }
    // Taken after the times were set back. Equality below then means that no file was added,
    // removed or written again.
    const QMap<QString, QDateTime> before = registrationFiles();
    ASSERT_GE(before.size(), 6); // three packages, the desktop entry, the icon, mimeapps.list
    registerAsAtStart();
    EXPECT_EQ(tools.runs(), QStringList());
    EXPECT_EQ(registrationFiles(), before);

    const QString entryPath = FileAssociations::desktopEntryPath();
    // Changes the command in the existing entry and leaves its other keys alone, so the entry
    // differs from the registration's own in one value.
    const auto writeEntry = [&](const QString &exec) {
        DesktopEntry entry = DesktopEntry::load(entryPath);
        entry.setValue("Exec", exec);
        ASSERT_TRUE(entry.save(entryPath));
    };
    // Each case spoils one file and names the tool whose database depends on it. The list of
    // defaults belongs to neither database, so the last case expects no run although the file is
    // written again.
    const struct
    {
        const char *change;
        std::function<void()> make;
        QStringList rebuilt;
    } cases[] = {
        {"the program moved", [&] { writeEntry("/opt/Old/Pendrel %f"); }, desktopTool},
        {"the desktop entry deleted", [&] { QFile::remove(entryPath); }, desktopTool},
        {"a package deleted", [] { QFile::remove(FileAssociations::packagePath("PendrelT")); }, mimeTool},
        {"a package's extension dropped", [] { FileAssociations::removeExtension("PendrelL", ".ZVL"); }, mimeTool},
        {"the default given to another program",
         [] { Profile::writeString(XdgFolders::configHome() + "/mimeapps.list", "Default Applications",
                                   "application/x-pendrel", "viewer.desktop;"); },
         {}},
    };
    for (const auto &c : cases) {
        c.make();
        // Drops whatever the change itself may have run, so the check after the registration
        // counts that registration alone.
        tools.runs();
        registerAsAtStart();
        EXPECT_EQ(tools.runs(), c.rebuilt) << c.change;
        const DesktopEntry entry = DesktopEntry::load(entryPath);
        // From here on the whole registration is checked after every case, not just the spoiled
        // file, since a repair that skips unchanged files could also skip one that needs it.
        EXPECT_EQ(DesktopEntry::splitExec(entry.value("Exec")), QStringList({QCoreApplication::applicationFilePath(), "%f"}))
            << c.change;
        EXPECT_EQ(entry.list("MimeType").size(), 3) << c.change;
        for (const auto &[type, pattern] : {std::pair{"Pendrel", "*.zvb"}, {"PendrelT", "*.zvt"}, {"PendrelL", "*.zvl"}}) {
            QFile package(FileAssociations::packagePath(type));
            EXPECT_TRUE(package.open(QIODevice::ReadOnly) && package.readAll().contains(pattern)) << c.change << type;
        }
        // The program has to stand first in the list. The check allows other programs after it,
        // such as the viewer put there by the last case.
        EXPECT_TRUE(Profile::readString(XdgFolders::configHome() + "/mimeapps.list", "Default Applications",
                                        "application/x-pendrel")
                        .startsWith(FileAssociations::desktopEntryId() + ';'))
            << c.change;
    }

    ApplicationOptions page;
    // Everything is whole again after the cases, so ticking runs no tool and the runs counted
    // below come from the unticking.
    page.setProperty("chkAssociate", 1);
    page.setProperty("chkAssociate", 0);
    EXPECT_EQ(tools.runs(), desktopTool + mimeTool) << "removing the three types";
}

// The file types' icon comes from the program folder's picture only when the user may trust
// it there; another user's picture in a program folder others can write is named once in
// the application log, left as it is, and the program's own picture, kept in the user's data
// folder, shows instead.
TEST_F(AppOptionsTest, TheFileTypesIconIsNeverAnotherUsersPicture)
{
    const QString folder = TestEnvironment::programFolder();
    const QString given = folder + "/Pendrel.png";
    // The placeholder takes the size folder, such as "16x16" or "48x48".
    const QString icon = XdgFolders::dataHome() + "/icons/hicolor/%1/mimetypes/application-x-pendrelt.png";
    // Puts the folder's mode back and removes the picture on every way out, including a failed
    // ASSERT or a skip in the middle of a case.
    struct Restore
    {
        QString folder, given;
        ~Restore()
        {
            ::chmod(QFile::encodeName(folder).constData(), 0700);
            QFile::remove(given);
        }
    } restore{folder, given};
    // Gives the bytes of a square PNG in one colour, so a file can be compared with it byte for
    // byte.
    const auto picture = [](int side, Qt::GlobalColor colour) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    const auto readAll = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    };
    // The second and third cases differ only in the picture's owner, so it is the owner that
    // decides there and not the folder's mode.
    const struct
    {
        const char *name;
        bool othersWrite;
        unsigned owner;
        // Whether the program folder's picture is the one the types show.
        bool taken;
    } cases[] = {
        {"the user's own, in a folder of the user's", false, ::geteuid(), true},
        {"the user's own, in a folder anyone may write with the sticky bit", true, ::geteuid(), true},
        {"another user's, in a folder anyone may write with the sticky bit", true, TestEnvironment::OrdinaryUserId,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // 16 pixels a side and red, where the program's own picture is 48 a side and not red at
        // its centre. Size and colour both tell which one was used.
        const QByteArray planted = picture(16, Qt::red);
        {
            QFile file(given);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(planted) == planted.size());
        }
        // Handing a file to another user takes privileges that an ordinary account lacks.
        if (!TestEnvironment::giveToUser(given, c.owner))
            GTEST_SKIP() << "another user's file cannot be made here";
        // The sticky bit in 01777 lets anyone add files to the folder but stops them from removing
        // or renaming files of others.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.othersWrite ? 01777 : 0700), 0);
        // Starts the log anew, so the single mention counted below belongs to this registration.
        QFile::remove(RunLog::applicationLogPath());

        registerAsAtStart();
        // Holds in every case: the registration may copy the picture or pass it over, but never
        // changes it.
        EXPECT_EQ(readAll(given), planted);
        if (c.taken) {
            EXPECT_EQ(readAll(icon.arg("16x16")), planted);
            EXPECT_FALSE(QFileInfo::exists(icon.arg("48x48")));
        } else {
            // The case before left an icon of this size in the data folder, so the registration
            // has to remove it and not just add the 48 pixel one.
            EXPECT_FALSE(QFileInfo::exists(icon.arg("16x16")));
            const QImage shown = QImage::fromData(readAll(icon.arg("48x48")));
            EXPECT_EQ(shown.size(), QSize(48, 48));
            EXPECT_NE(shown.pixelColor(24, 24), QColor(Qt::red));
            const QString log = QString::fromUtf8(readAll(RunLog::applicationLogPath()));
            EXPECT_EQ(log.count(given), 1) << qPrintable(log);
        }
        QFile::remove(given);
    }
}

TEST_F(AppOptionsTest, IntegrationWritesTheServiceMenuAndScriptAndRemovesOnlyThem)
{
    ApplicationOptions page;
    EXPECT_FALSE(QFile::exists(ShellIntegration::serviceMenuPath()));
    // A neighbour in the script's own folder. It is created only after the ticking, when the
    // script's folder is sure to exist.
    QFile other(QFileInfo(ShellIntegration::sendToScriptPath()).absolutePath() + "/Other");
    page.setProperty("chkIntegrate", 1);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    const QString menu = QFile(ShellIntegration::serviceMenuPath()).exists() ? ShellIntegration::serviceMenuPath() : "";
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_TRUE(QFileInfo(menu).isExecutable());
    EXPECT_TRUE(QFileInfo(ShellIntegration::sendToScriptPath()).isExecutable());
    QFile menuFile(menu);
    ASSERT_TRUE(menuFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(menuFile.readAll());
    // The line break in the search text keeps out keys that merely end in "Exec", such as TryExec.
    // The search text is six characters long, so the command starts at exec + 6 and runs to the
    // next line break.
    const qsizetype exec = text.indexOf("\nExec=");
    ASSERT_GE(exec, 0);
    EXPECT_EQ(DesktopEntry::splitExec(text.mid(exec + 6).section('\n', 0, 0)),
              QStringList({QCoreApplication::applicationFilePath(), "%F"}));

    page.setProperty("chkIntegrate", 0);
    EXPECT_FALSE(QFile::exists(menu));
    EXPECT_FALSE(QFile::exists(ShellIntegration::sendToScriptPath()));
    EXPECT_TRUE(other.exists());
    // Removing the integration leaves this file, so the test takes it away itself.
    other.remove();
}

TEST_F(AppOptionsTest, TheSendToScriptHandsOddNamesOverUnchanged)
{
    QTemporaryDir dir;
    // A stub standing for the program, in a folder whose name holds a blank and a quote.
    const QString folder = dir.filePath("it's a dir");
    QDir().mkpath(folder);
    const QString stub = folder + "/Pen drel";
    const QString out = dir.filePath("args");
    {
        // The block closes the file before the script runs it, because Linux refuses to execute a
        // file that is still open for writing.
        QFile file(stub);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Prints each argument on a line of its own. The output path is quoted for the shell,
        // since the temporary folder's name is not under the test's control.
        file.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > %1\n")
                       .arg(ShellIntegration::shellQuote(out))
                       .toUtf8());
    }
    QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(ShellIntegration::install(stub));
    // Unquoted, these would be split at the blank, lose their quotes, be expanded or be run as a
    // command. "-rf" has to arrive as a name and not be taken for an option.
    const QStringList names = {"a b", "it's", "\"quoted\"", "$HOME", "-rf", "`x`"};
    QProcess script;
    script.start(ShellIntegration::sendToScriptPath(), names);
    ASSERT_TRUE(script.waitForFinished(TestEnvironment::HangGuardMilliseconds));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // None of the names holds a line break, so splitting the output at line ends gives back the
    // arguments one for one.
    EXPECT_EQ(QString::fromUtf8(result.readAll()).split('\n', Qt::SkipEmptyParts), names);
}

// The dialog loaded and unloaded with nothing stored writes the defaults; a dragged
// column and header clicks reach the settings.
TEST_F(AppOptionsTest, TheDialogLoadsAndSavesTheApplicationSettings)
{
    {
        auto *dialog = new frmAppOptions;
        EXPECT_EQ(dialog->TabOptions->count(), 3);
        // The tab's data counts from one and is text, while the tab index counts from zero.
        EXPECT_EQ(dialog->TabOptions->tabData(2).toString(), "3");
        EXPECT_FALSE(dialog->applicationOptions->isHidden());
        EXPECT_TRUE(dialog->fraViewer->isHidden());
        EXPECT_EQ(dialog->m_SortKey, 0);
        EXPECT_FALSE(dialog->Ascend);
        dialog->close();
        delete dialog;
    }
    // These are not the pages' design values: chkSysTray starts at 0 on a bare page, yet SysTray
    // is stored as 1. Truth is written in two ways, "-1" for CloseTo and the word "False" for the
    // sort order.
    const std::pair<const char *, const char *> defaults[] = {
        {"StartMinimized", "0"}, {"ShowInfoTips", "0"}, {"SysTray", "1"},        {"Associate", "1"},
        {"Integrate", "1"},      {"CloseTo", "-1"},     {"RequiredDelay", "1"},  {"WarningPeriod", "10"},
        {"ShowSummary", "1"},    {"ShowMessage", "1"},  {"ViewSortKey", "0"},    {"ViewSortOrder", "False"}};
    for (const auto &[name, value] : defaults)
        EXPECT_EQ(stored(name), value) << name;
    EXPECT_EQ(stored("ViewColumnOrder"), " 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11");

    auto *dialog = new frmAppOptions;
    dialog->TabOptions->setCurrentIndex(2);
    EXPECT_FALSE(dialog->fraViewer->isHidden());
    EXPECT_TRUE(dialog->applicationOptions->isHidden());
    dialog->lstMain->header()->moveSection(2, 0); // "Size" to the front
    // The sort starts at column 0 and not ascending. The first click on column 1 makes it
    // ascending and the second turns it round, so key 1 with "False" is what gets stored.
    dialog->lstMain_ColumnClick(1);
    EXPECT_TRUE(dialog->Ascend);
    dialog->lstMain_ColumnClick(1);
    EXPECT_FALSE(dialog->Ascend);
    EXPECT_FALSE(dialog->lstMain->headerControl()->itemPicture(0).isNull());
    dialog->close();
    delete dialog;
    // The list gives the column found at each position from the left. Moving column 2 to the front
    // turns 0, 1, 2 into 2, 0, 1; a list of positions by column would read 1, 2, 0 instead.
    EXPECT_EQ(stored("ViewColumnOrder"), " 2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11");
    EXPECT_EQ(stored("ViewSortKey"), "1");
    EXPECT_EQ(stored("ViewSortOrder"), "False");

    // The file as another INI reader sees it.
    const QString file = QSettings("Pendrel", "Pendrel").fileName();
    // QSettings puts quotes round a text with commas, which would otherwise read as a list, and
    // crudini hands those quotes back as part of the value.
    const std::pair<const char *, const char *> written[] = {
        {"ViewSortKey", "1"}, {"ViewSortOrder", "False"}, {"ViewColumnOrder", "\" 2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11\""},
        {"WarningPeriod", "10"}, {"SysTray", "1"}};
    for (const auto &[name, value] : written) {
        QProcess crudini;
        // QSettings keeps keys without a group in the "General" section.
        crudini.start(QStringLiteral("crudini"), {"--get", file, "General", name});
        if (!crudini.waitForFinished(10000) || crudini.exitStatus() != QProcess::NormalExit)
            GTEST_SKIP() << "crudini is not installed";
        EXPECT_EQ(QString::fromUtf8(crudini.readAllStandardOutput()).trimmed(), value) << name;
    }
}

// The warning period stays within what the notice counts down: a stored number outside
// it loads at the nearer end, and a typed one keeps the dialog open on its page with a
// message that gives the range.
TEST_F(AppOptionsTest, TheWarningPeriodStaysInTheRangeTheNoticeCounts)
{
    // 32001 loads as 32000 and -5 as 0. The first number does not fit into 32 bits and must still
    // land at the upper end, while "12x" is no number and passes unchanged.
    const std::pair<const char *, const char *> loads[] = {
        {"99999999999999", "32000"}, {"32001", "32000"}, {"-5", "0"}, {"32000", "32000"}, {"45", "45"}, {"12x", "12x"}};
    for (const auto &[storedText, shown] : loads) {
        SCOPED_TRACE(storedText);
        modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "WarningPeriod", storedText);
        // The setting has two readers, this function and the dialog's page, and both have to give
        // the same text.
        EXPECT_EQ(modFunctions::BackupOption("WarningPeriod"), shown);
        auto *dialog = new frmAppOptions;
        EXPECT_EQ(dialog->backupOptions->WarningPeriod(), shown);
        dialog->close();
        delete dialog;
    }

    QStringList boxes;
    TestDialogRunner::setHandler([&boxes](QDialog &dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog))
            boxes << box->text();
        return int(QMessageBox::Ok);
    });
    auto *dialog = new frmAppOptions;
    dialog->show();
    auto *period = dialog->backupOptions->findChild<QLineEdit *>("txWarningPeriod");
    ASSERT_TRUE(period);
    struct Typed
    {
        const char *text;
        bool refused;
    };
    // The accepted text comes last, because it closes the dialog and is the value looked for in
    // the store at the end.
    for (const Typed &typed : {Typed{"99999999999999", true}, Typed{"32001", true}, Typed{"-1", true},
                               Typed{"32000", false}}) {
        SCOPED_TRACE(typed.text);
        dialog->show();
        // Every pass starts on the first tab, so finding the second one afterwards shows that the
        // refusal switched pages.
        dialog->TabOptions->setCurrentIndex(0);
        boxes.clear();
        // With the old text selected, typing replaces it and does not add to it.
        period->selectAll();
        QTest::keyClicks(period, typed.text);
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        if (typed.refused) {
            EXPECT_EQ(boxes, QStringList{"The warning period must be from 0 to 32000 seconds."});
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->TabOptions->currentIndex(), 1);
            EXPECT_FALSE(dialog->backupOptions->isHidden());
            EXPECT_EQ(BackColour::of(*period), BackColour::failed());
        } else {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_FALSE(dialog->isVisible());
            // The accepted number also has to take back the colour that the refusals before it
            // left on the field.
            EXPECT_EQ(BackColour::of(*period), BackColour::window());
        }
    }
    // The handler refers to the local list, so it is taken out before that list goes.
    TestDialogRunner::setHandler({});
    dialog->close();
    delete dialog;
    EXPECT_EQ(stored("WarningPeriod"), "32000");
}

// The integration is installed by the first start, which stores it on; a stored off
// leaves it out, and the service menu then appears only when the box is ticked.
// Ctrl+Tab and Ctrl+Shift+Tab step through the tabs from whatever control has the focus,
// round at either end, each showing its own page.
TEST_F(AppOptionsTest, CtrlTabStepsThroughTheTabs)
{
    frmAppOptions dialog;
    dialog.show();
    dialog.activateWindow();
    // A control can hold the keyboard focus only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    };
    const Qt::KeyboardModifiers back = Qt::ControlModifier | Qt::ShiftModifier;
    // In the order of the tabs, so a tab index also picks its page.
    const QList<QWidget *> pages{dialog.applicationOptions, dialog.backupOptions, dialog.fraViewer};
    // Forward from 0 this gives 1, 2 and round to 0; backward it gives 2, 1 and 0. Shift+Tab can
    // reach a window as Backtab or as Tab with Shift held, and the last step tries the second
    // form.
    const Key keys[] = {{Qt::Key_Tab, Qt::ControlModifier, 1}, {Qt::Key_Tab, Qt::ControlModifier, 2},
                        {Qt::Key_Tab, Qt::ControlModifier, 0}, {Qt::Key_Backtab, back, 2},
                        {Qt::Key_Backtab, back, 1},            {Qt::Key_Tab, back, 0}};
    for (const Key &key : keys) {
        // The focus on the shown page's first control (the viewer's list on its page).
        QWidget *page = pages.at(dialog.TabOptions->currentIndex());
        QWidget *focus = page->nextInFocusChain();
        // The focus chain is a ring through the whole window, so controls of other pages, hidden
        // ones and those that take no focus are passed over. The page must have at least one that
        // fits, or the loop would not end.
        while (!page->isAncestorOf(focus) || !focus->isVisible() || focus->focusPolicy() == Qt::NoFocus)
            focus = focus->nextInFocusChain();
        focus->setFocus();
        SCOPED_TRACE(focus->objectName().toStdString());
        QTest::keyClick(focus, key.key, key.modifiers);
        EXPECT_EQ(dialog.TabOptions->currentIndex(), key.tab);
        EXPECT_FALSE(pages.at(key.tab)->isHidden());
    }
}

TEST_F(AppOptionsTest, TheStoredIntegrationIsInstalledAtStart)
{
    {
        // The dialog is never shown here; building it is enough to load the default and install
        // the files.
        frmAppOptions dialog;
        EXPECT_EQ(dialog.applicationOptions->chkIntegrate(), 1);
        EXPECT_TRUE(QFile::exists(ShellIntegration::serviceMenuPath()));
        EXPECT_TRUE(QFile::exists(ShellIntegration::sendToScriptPath()));
        dialog.close();
    }
    EXPECT_EQ(stored("Integrate"), "1");

    // Clears the files left by the first dialog, since the check after the second one is that none
    // are there.
    ShellIntegration::remove();
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "Integrate", "0");
    frmAppOptions dialog;
    EXPECT_EQ(dialog.applicationOptions->chkIntegrate(), 0);
    EXPECT_FALSE(QFile::exists(ShellIntegration::serviceMenuPath()));
    // The click alone installs the files, without OK and without closing the dialog.
    dialog.applicationOptions->findChild<QCheckBox *>("chkIntegrateCK")->click();
    EXPECT_TRUE(QFile::exists(ShellIntegration::serviceMenuPath()));
}

// The viewer's column list explains itself once the dialog has been activated.
TEST_F(AppOptionsTest, TheColumnListCarriesItsTip)
{
    frmAppOptions dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.TabOptions->setCurrentIndex(2);
    TipWindow &tips = hoverForTip(dialog.lstMain);
    EXPECT_EQ(tips.tipText(), "Default archive viewer columns");
    dialog.close();
    // This object is held outside the dialog, so the dialog's end does not release it and the test
    // has to.
    modCommon::cPellit.reset();
}

// "AutoExpand Tree Nodes" cleared by a click stays off over a restart of the program: the
// dialog closed with OK stores it, the next one reads it.
TEST_F(AppOptionsTest, AutoExpandClearedStaysOffAfterARestart)
{
    {
        frmAppOptions dialog;
        dialog.show();
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("chkAutoExpandCK"));
        ASSERT_TRUE(box && box->isChecked());
        // Aims at the left end, where the tick box is. The default aim, the middle of the widget,
        // can lie beyond the end of a short label, where a click does nothing.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        ASSERT_FALSE(box->isChecked());
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
        dialog.close();
    }
    EXPECT_EQ(stored("AutoExpand"), "0");
    // A second dialog stands for the restart. The first is gone by now, so the cleared box can
    // come only from the store.
    frmAppOptions restarted;
    EXPECT_EQ(restarted.applicationOptions->chkAutoExpand(), 0);
    restarted.close();
}

// Tips ------------------------------------------------------------------------------

class TipsTest : public AppOptionsTest
{
protected:
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        // The source reads the member at each call, so a test steers the next pick by assigning to
        // random.
        TestTipOfDay::setRandomSource([this] { return random; });
    }
    void TearDown() override
    {
        // The source captures this fixture, so it is taken out before the fixture ends.
        TestTipOfDay::setRandomSource({});
        AppOptionsTest::TearDown();
    }
    // Uses the same path each time and overwrites what was there. The file is closed on return, so
    // the caller can load it at once.
    QString file(const QByteArray &bytes)
    {
        const QString path = dir.filePath("Tips.txt");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // A fraction from 0 up to but not including 1 that chooses the tip. With four tips, 0.99 gives
    // the last and 0.3 the second, as 0.3 times 4 is 1.2 and indexes count from zero.
    double random = 0.0;
    QTemporaryDir dir;
};

// Under a dark and a high-contrast scheme the heading and the tip read on the panel drawn
// behind them.
TEST_F(TipsTest, TheHeadingAndTheTipReadInDarkAndHighContrastSchemes)
{
    for (const DarkPalette::Scheme scheme : {DarkPalette::Darker, DarkPalette::HighContrast}) {
        SCOPED_TRACE(scheme == DarkPalette::Darker ? "darker" : "high contrast");
        // In force before the window is built, so the window takes its colours from this scheme.
        const DarkPalette palette(scheme);
        frmTipofDay tip;
        tip.show();
        QCoreApplication::processEvents();
        const QImage picture = tip.grab().toImage();
        for (const QLabel *label : {tip.Label1, tip.lblTipText}) {
            const DarkPalette::Drawn seen = DarkPalette::drawn(picture, tip, *label);
            EXPECT_GE(seen.contrast(), 4.5) << label->objectName().toStdString() << ": "
                                            << seen.ink.name().toStdString() << " on "
                                            << seen.background.name().toStdString();
        }
    }
}

TEST_F(TipsTest, LineEndsParagraphsAndWrapAround)
{
    frmTipofDay tip;
    EXPECT_TRUE(tip.lblTipText->text().startsWith("That the Tips.txt file was not found? "));
    EXPECT_EQ(tip.lblTipCount->text(), "0/0");
    // Without tips there is nothing to step to, and the count must stay as it is.
    tip.cmdNextTip_Click(0);
    EXPECT_EQ(tip.lblTipCount->text(), "0/0");

    // A line end of any of the three kinds closes a tip, an empty line in between is a tip of its
    // own, and the end of the last line adds none. The mark "<cr2>" becomes a blank line inside a
    // tip. An empty file still loads, with no tips.
    const struct
    {
        QByteArray bytes;
        QStringList tips;
    } cases[] = {
        {"one\r\nfirst<cr2>second\r\n\r\nlast\r\n", {"one", "first\r\n\r\nsecond", "", "last"}},
        {"one\ntwo\rthree", {"one", "two", "three"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        random = 0.0;
        EXPECT_TRUE(tip.LoadTips(file(c.bytes)));
        EXPECT_EQ(tip.Tips, c.tips);
    }
    // Unlike an empty file, a missing one or an empty path makes loading report failure.
    EXPECT_FALSE(tip.LoadTips(dir.filePath("missing.txt")));
    EXPECT_FALSE(tip.LoadTips(QString()));

    random = 0.99; // the last of four
    ASSERT_TRUE(tip.LoadTips(file(cases[0].bytes)));
    EXPECT_EQ(tip.lblTipCount->text(), "4/4");
    // The argument 0 steps forward and 1 steps back, and both go round at the ends: 4 to 1 here,
    // then 1 back to 4.
    tip.cmdNextTip_Click(0);
    EXPECT_EQ(tip.lblTipCount->text(), "1/4");
    tip.cmdNextTip_Click(1);
    EXPECT_EQ(tip.lblTipCount->text(), "4/4");
    tip.cmdNextTip_Click(1);
    EXPECT_EQ(tip.lblTipText->text(), ""); // the empty line is a tip...
    random = 0.3;
    tip.cmdNextTip_Click(0); // ...after which Next picks at random
    EXPECT_EQ(tip.lblTipCount->text(), "2/4");
}

TEST_F(TipsTest, UntickingTheSwitchHidesTheNextLoad)
{
    {
        frmTipofDay tip;
        EXPECT_FALSE(tip.NoShow);
        EXPECT_TRUE(tip.chkLoadTipsAtStartup->isChecked());
        tip.chkLoadTipsAtStartup->click();
        EXPECT_EQ(modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel\\Options",
                                                "Show Tips at Startup"),
                  "0");
        // The flag is settled when a window loads, so the window in which the box was unticked
        // keeps its own value and the next one picks up the change.
        EXPECT_FALSE(tip.NoShow);
    }
    frmTipofDay next;
    EXPECT_TRUE(next.NoShow);
    EXPECT_FALSE(next.chkLoadTipsAtStartup->isChecked());
}

// The Close button, the window manager's close box and Escape all close the tip with the
// closing animation from the window.
TEST_F(TipsTest, EveryWayOfClosingRunsTheClosingAnimation)
{
    for (const char *way : {"close box", "Escape", "Close"}) {
        SCOPED_TRACE(way);
        // Becomes null if the window deletes itself on closing, which the check below allows for.
        // Deleting a null pointer at the end then does nothing.
        QPointer<frmTipofDay> tip = new frmTipofDay;
        QList<QRect> animated;
        TestAnimatedRects::setHandler([&](QWidget *window, const QRect &from, const QRect &) {
            if (window == tip)
                animated << from;
        });
        tip->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
        // Taken before the close, while the frame still has its place on the screen.
        const QRect shown = tip->frameGeometry();
        if (QByteArray(way) == "close box")
            tip->windowHandle()->close();
        else if (QByteArray(way) == "Escape")
            QTest::keyClick(tip, Qt::Key_Escape);
        else
            QTest::mouseClick(tip->cmdOK, Qt::LeftButton);
        EXPECT_EQ(animated, QList<QRect>{shown});
        EXPECT_TRUE(tip.isNull() || !tip->isVisible());
        // The handler refers to this pass's list, so it is removed before the list and the window
        // go.
        TestAnimatedRects::setHandler({});
        delete tip;
    }
}

} // namespace
