/*
 * Tests how the program enters itself into the desktop: command lines in desktop entries,
 * autostart, file types with their icons, and texts for the tray. Many cases go both ways, writing
 * a value, looking at the raw text on disk and reading it back, because quoting mistakes can hide
 * when only one direction is tested. The files go below the XDG config and data folders, which the
 * tests share, so each group removes what it wrote.
 */
#include "platform/desktop/autostartentry.h"
#include "platform/desktop/desktopentry.h"
#include "platform/desktop/fileassociations.h"
#include "platform/desktop/traytext.h"
#include "platform/desktop/xdgfolders.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty text, just like an empty file.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

TEST(DesktopEntry, ExecLineQuotesReservedCharacters)
{
    struct Case { QStringList command; QString exec; };
    // Inside quotes the dollar sign, double quote, backtick and backslash each get a backslash,
    // while a single quote only forces the quoting. A percent sign is doubled, so "%1" becomes
    // "%%1", but "%f" stays as the field code. An empty argument is written as "" because it would
    // otherwise vanish.
    const Case cases[] = {
        {{"/usr/bin/pendrel", "%f"}, R"(/usr/bin/pendrel %f)"},
        {{"/opt/My Apps/Pendrel", "/autostart"}, R"("/opt/My Apps/Pendrel" /autostart)"},
        {{"/opt/$x \"q\" `b` \\s/Pendrel", "%1"}, R"("/opt/\$x \"q\" \`b\` \\s/Pendrel" %%1)"},
        {{"/opt/100%/Pendrel", ""}, R"(/opt/100%%/Pendrel "")"},
        {{"/opt/it's/Pendrel"}, R"("/opt/it's/Pendrel")"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DesktopEntry::execLine(c.command), c.exec);
        // Splitting has to undo every step, the doubled percent sign included.
        EXPECT_EQ(DesktopEntry::splitExec(c.exec), c.command) << c.exec.toStdString();
    }
}

TEST(DesktopEntry, StringEscapesApplyOnTopOfExecQuoting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.desktop");
    DesktopEntry entry;
    // The argument holds one backslash and a real tab. Quoting makes two backslashes of the one,
    // saving doubles them to four, and the tab is stored as a backslash and a t.
    entry.setValue("Exec", DesktopEntry::execLine({"/a\\b/x\ty"}));
    entry.setList("MimeType", {"application/x-a", "application/x-b"});
    ASSERT_TRUE(entry.save(path));
    // A literal backslash inside a quoted argument takes four backslashes on disk.
    EXPECT_TRUE(readText(path).contains(R"(Exec="/a\\\\b/x\ty")")) << readText(path).toStdString();
    const DesktopEntry loaded = DesktopEntry::load(path);
    EXPECT_EQ(DesktopEntry::splitExec(loaded.value("Exec")), QStringList({"/a\\b/x\ty"}));
    EXPECT_EQ(loaded.list("MimeType"), QStringList({"application/x-a", "application/x-b"}));
}

TEST(DesktopEntry, ClassicCommandLineFindsAProgramPathWithBlanks)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("My Apps");
    writeText(dir.filePath("My Apps/Pen drel"), "");
    writeText(dir.filePath("My"), ""); // a shorter path that exists must not win
    const QString program = dir.filePath("My Apps/Pen drel");

    // Without quotes the split depends on what exists on disk: the path with two blanks is found
    // whole. "/no/such prog" further down names nothing that exists and is split at its blank.
    EXPECT_EQ(DesktopEntry::splitCommandLine(program + " /autostart"), QStringList({program, "/autostart"}));
    EXPECT_EQ(DesktopEntry::splitCommandLine("  " + program + "  "), QStringList({program}));
    // Quotes settle the limits of an argument, and "%1" comes back unchanged: the classic form
    // does not double percent signs.
    EXPECT_EQ(DesktopEntry::splitCommandLine('"' + program + "\" \"%1\""), QStringList({program, "%1"}));
    EXPECT_EQ(DesktopEntry::splitCommandLine("/no/such prog /x"), QStringList({"/no/such", "prog", "/x"}));
    EXPECT_EQ(DesktopEntry::joinCommandLine({program, "/autostart"}), '"' + program + "\" /autostart");
    // Double quotes inside an argument have to survive joining and splitting as well.
    const QStringList quoted = {"/opt/a \"b\"/Pendrel", "x y", "z"};
    EXPECT_EQ(DesktopEntry::splitCommandLine(DesktopEntry::joinCommandLine(quoted)), quoted);
}

TEST(AutostartEntry, WrittenReadAndRemovedByNameWithoutRegardToCase)
{
    const QString program = QStringLiteral("/opt/My Apps/Pendrel");
    ASSERT_TRUE(AutostartEntry::write("Pendrel", '"' + program + "\" /autostart"));
    const QString file = XdgFolders::configHome() + "/autostart/Pendrel.desktop";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(readText(file).contains("Exec=\"/opt/My Apps/Pendrel\" /autostart\n"));
    EXPECT_EQ(TestEnvironment::desktopEntryErrors(file), QString());

    // The command comes back in the classic form it was given in, whatever the case of the name
    // asked for.
    EXPECT_EQ(AutostartEntry::command("PENDREL"), '"' + program + "\" /autostart");
    ASSERT_TRUE(AutostartEntry::write("pendrel", "/usr/bin/pendrel /autostart"));
    // The second write replaced the entry, which keeps the spelling of its first name. A second
    // file differing only in case would start the program twice.
    EXPECT_EQ(QDir(AutostartEntry::folder()).entryList(QDir::Files), QStringList({"Pendrel.desktop"}));

    EXPECT_TRUE(AutostartEntry::remove("PenDrel"));
    EXPECT_FALSE(QFile::exists(file));
    // No entry gives nullopt, not an empty command.
    EXPECT_EQ(AutostartEntry::command("Pendrel"), std::nullopt);
}

TEST(AutostartEntry, RefusesNamesThatLeaveTheFolderAndIgnoresHiddenEntries)
{
    EXPECT_FALSE(AutostartEntry::write("../escape", "/bin/true"));
    EXPECT_FALSE(AutostartEntry::write("", "/bin/true"));
    // From the autostart folder, "../escape" would have ended up exactly here.
    EXPECT_FALSE(QFile::exists(XdgFolders::configHome() + "/escape.desktop"));

    // Hidden=true means the entry counts as deleted, so its valid Exec line must not be reported.
    writeText(AutostartEntry::folder() + "/Other.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/other\nHidden=true\n");
    EXPECT_EQ(AutostartEntry::command("Other"), std::nullopt);
    // This test has no fixture to tidy up after it.
    QFile::remove(AutostartEntry::folder() + "/Other.desktop");
}

class FileAssociationsTest : public ::testing::Test
{
protected:
    // Runs after each test of this group, so that types, icons and defaults from one test cannot
    // satisfy or upset the next.
    void TearDown() override
    {
        QDir(XdgFolders::dataHome()).removeRecursively();
        QFile::remove(XdgFolders::configHome() + "/mimeapps.list");
    }
};

TEST_F(FileAssociationsTest, ProgramEntryIsValidForAwkwardProgramPaths)
{
    // Between them the paths hold blanks, quotes, a dollar sign, field codes meant literally, a
    // trailing blank, letters beyond ASCII, and line breaks followed by text that looks like a key
    // and a group.
    for (const QString &program : {QStringLiteral("/opt/Pendrel Backup/Pendrel"),
                                   QStringLiteral("/opt/it's $HOME \"x\" 100%/Pen\\drel"),
                                   QStringLiteral("/opt/x\nHidden=true\n[Desktop Action y]\nExec=/bin/evil/Pendrel"),
                                   QStringLiteral("/opt/%f %U ~/Pendrel "),
                                   QStringLiteral("/opt/Sauvegardé ünd 備份/Pendrel")}) {
        ASSERT_TRUE(FileAssociations::createType("Pendrel", "Pendrel Configuration"));
        // The type's command uses the classic "%1"; the entry must carry "%f" for it, while a "%f"
        // inside the program path stays plain text.
        ASSERT_TRUE(FileAssociations::setOpenCommand("Pendrel", DesktopEntry::joinCommandLine({program, "%1"})));
        const QString path = FileAssociations::desktopEntryPath();
        EXPECT_EQ(TestEnvironment::desktopEntryErrors(path), QString()) << program.toStdString();
        const DesktopEntry entry = DesktopEntry::load(path);
        EXPECT_EQ(DesktopEntry::splitExec(entry.value("Exec")), QStringList({program, "%f"}));
        EXPECT_EQ(entry.list("MimeType"), QStringList({"application/x-pendrel"}));
        // Nothing in the path starts a key or a group of its own.
        EXPECT_FALSE(entry.contains("Hidden") || readText(path).contains("\n[")) << readText(path).toStdString();
    }
}

TEST_F(FileAssociationsTest, OtherDefaultsInMimeappsListSurviveAddAndRemove)
{
    const QString list = XdgFolders::configHome() + "/mimeapps.list";
    // Holds a comment, another type's default and a type that already lists Pendrel.desktop in
    // second place, so both adding and moving are tested.
    const QString original = "# mine\n[Default Applications]\ntext/plain=editor.desktop;\n"
                             "application/x-pendrell=viewer.desktop;Pendrel.desktop;\n";
    writeText(list, original);
    ASSERT_TRUE(FileAssociations::setOpenCommand("PendrelT", "/usr/bin/pendrel %1"));
    ASSERT_TRUE(FileAssociations::setOpenCommand("PendrelL", "/usr/bin/pendrel %1"));
    EXPECT_TRUE(readText(list).contains("application/x-pendrelt=Pendrel.desktop;\n"));
    // The existing mention moves to the front and is not repeated: viewer, Pendrel becomes
    // Pendrel, viewer.
    EXPECT_TRUE(readText(list).contains("application/x-pendrell=Pendrel.desktop;viewer.desktop;\n"));
    FileAssociations::removeOpenCommand("PendrelT");
    FileAssociations::removeOpenCommand("PendrelL");
    // The line for PendrelT goes altogether, as no program is left on it. The other type keeps its
    // viewer, but not the mention of Pendrel.desktop that was there at the start.
    EXPECT_EQ(readText(list), "# mine\n[Default Applications]\ntext/plain=editor.desktop;\n"
                              "application/x-pendrell=viewer.desktop;\n");
    // The entry goes with the last type it opened.
    EXPECT_FALSE(QFile::exists(FileAssociations::desktopEntryPath()));
}

TEST_F(FileAssociationsTest, ExtensionsOfATypeAreKeptTogetherWithItsDescription)
{
    ASSERT_TRUE(FileAssociations::createType("Pendrel", "Pendrel <Configuration> & more"));
    ASSERT_TRUE(FileAssociations::setExtension("Pendrel", ".ZVB"));
    ASSERT_TRUE(FileAssociations::setExtension("Pendrel", "zvc"));
    // The same extension as the first call in another case, so three calls leave two glob lines:
    // *.zvb and *.zvc.
    ASSERT_TRUE(FileAssociations::setExtension("Pendrel", ".zvb"));
    const QString package = readText(FileAssociations::packagePath("Pendrel"));
    EXPECT_EQ(package.count("<glob "), 2) << package.toStdString();
    EXPECT_TRUE(package.contains(R"(pattern="*.zvb")") && package.contains(R"(pattern="*.zvc")"));
    // The description goes into XML, so its angle brackets and ampersand have to be escaped.
    EXPECT_TRUE(package.contains("<comment>Pendrel &lt;Configuration&gt; &amp; more</comment>")) << package.toStdString();

    FileAssociations::removeExtension("Pendrel", ".ZVB");
    const QString left = readText(FileAssociations::packagePath("Pendrel"));
    EXPECT_FALSE(left.contains(R"(pattern="*.zvb")")) << left.toStdString();
    // Removing one extension must leave the other one and the description, still escaped just
    // once.
    EXPECT_TRUE(left.contains(R"(pattern="*.zvc")") && left.contains("<comment>Pendrel &lt;Configuration&gt; &amp; more</comment>"));
}

TEST_F(FileAssociationsTest, TypeNamesBecomeSafeMimeTypesAndFileNames)
{
    EXPECT_EQ(FileAssociations::mimeType("PendrelT"), "application/x-pendrelt");
    // Capitals become small, the slash and the blank become hyphens, and the dots stay. With no
    // slash left, the name cannot lead out of the packages folder.
    EXPECT_EQ(FileAssociations::mimeType("../My Type"), "application/x-..-my-type");
    EXPECT_EQ(QFileInfo(FileAssociations::packagePath("../My Type")).absolutePath(),
              XdgFolders::dataHome() + "/mime/packages");
}

// The program's icon is copied from the program folder, which others may write: only a
// regular file of the user's or root's is taken, never through a link at its name where
// others can write, and a pipe is never waited for. What is installed is what was read.
TEST_F(FileAssociationsTest, AnIconIsTakenOnlyFromARegularFileOfTheUsersOrRoots)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shared = dir.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    // Everyone may write here and the sticky bit is set, as in /tmp. chmod is used because the
    // umask does not reduce its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString own = dir.filePath("own.png");
    const QString theirs = shared + "/theirs.png";
    ASSERT_TRUE(image.save(own) && image.save(theirs));
    // Only root can give a file away. Otherwise theirs.png still belongs to the user and is
    // accepted, hence !asRoot in the table.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_TRUE(TestEnvironment::giveToUser(theirs));
    }
    ASSERT_TRUE(QFile::link(own, shared + "/link.png"));
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(shared + "/pipe.png").constData(), 0600), 0);
    QFile ownFile(own);
    ASSERT_TRUE(ownFile.open(QIODevice::ReadOnly));
    // The installed file is compared byte for byte with these, so an image encoded anew would not
    // pass.
    const QByteArray ownBytes = ownFile.readAll();
    // The folder's 48x48 is the size of the image made above.
    const QString installed = XdgFolders::dataHome() + "/icons/hicolor/48x48/mimetypes/application-x-pendrel.png";

    const struct
    {
        const char *what;
        QString path;
        bool taken;
    } cases[] = {
        {"the user's own, with a classic index", own + ",0", true},
        {"another user's", theirs, !asRoot},
        {"a link where others can write", shared + "/link.png", false},
        {"a pipe", shared + "/pipe.png", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the icon of the case before; otherwise a refused file could seem to have been
        // installed.
        FileAssociations::removeIcon("Pendrel");
        EXPECT_EQ(FileAssociations::setIcon("Pendrel", c.path), c.taken);
        QFile copy(installed);
        // After a refusal nothing may be installed: the open fails and both sides are empty.
        EXPECT_EQ(copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray(), c.taken ? ownBytes : QByteArray());
    }
}

// The notification area's tooltip is read as rich text where it looks like markup (as a
// tooltip is), a notification's body as markup by a server that reads markup and as plain
// text by Qt's own balloon: a configuration's name in the window's title, with tags or
// entities, shows there as it is written.
TEST(TrayText, NamesWithMarkupShowAsTheyAreWritten)
{
    // Does what a tooltip does: Qt guesses from the text whether it is markup, so the same name
    // may be read either way.
    const auto shownToolTip = [](const QString &text) {
        QTextDocument shown;
        if (Qt::mightBeRichText(text))
            shown.setHtml(text);
        else
            shown.setPlainText(text);
        return shown.toPlainText();
    };
    // Stands for a server that reads markup, so the text is taken as HTML without any guess.
    const auto shownMessage = [](const QString &text) {
        QTextDocument shown;
        shown.setHtml(text);
        return shown.toPlainText();
    };
    // The name that already holds entities has to be escaped once more: "&lt;b&gt;" handed over as
    // it is would show as "<b>".
    for (const QString &plain : {QStringLiteral("Daily - Pendrel"), QStringLiteral("<b>Daily</b> - Pendrel"),
                                 QStringLiteral("<img src=\"x\"><font color=red>Big</font> - Pendrel"),
                                 QStringLiteral("A &lt;b&gt; &amp; B - Pendrel"), QStringLiteral("x < y & z > w"),
                                 QStringLiteral("escaped\\u202E<i>i</i>")}) {
        SCOPED_TRACE(plain.toStdString());
        EXPECT_EQ(shownToolTip(TrayText::toolTip(plain)), plain);
        EXPECT_EQ(shownMessage(TrayText::message(plain, true)), plain);
        EXPECT_EQ(TrayText::message(plain, false), plain) << "plain text for a balloon that shows plain text";
    }
    // The tooltip keeps the blanks of a name (a notification's markup keeps them anyway).
    EXPECT_EQ(shownToolTip(TrayText::toolTip(QStringLiteral("two  blanks <i>"))), QStringLiteral("two  blanks <i>"));
    // A text that cannot be taken for markup is handed over as it is.
    EXPECT_EQ(TrayText::toolTip(QStringLiteral("Daily - Pendrel")), QStringLiteral("Daily - Pendrel"));
}

} // namespace
