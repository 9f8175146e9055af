#include "program/store/clsstringfunctions.h"
#include "program/store/commandline.h"
#include "program/wizard/templateeditor.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/system/nativename.h"
#include "program/store/singleinstance.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testdialogrunner.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records the text of every message box instead of showing it.
class MessageRecorder
{
public:
    MessageRecorder()
    {
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            auto &box = static_cast<QMessageBox &>(dialog);
            texts << box.windowTitle() + "|" + box.text();
            return int(QMessageBox::Ok);
        });
    }
    ~MessageRecorder() { TestDialogRunner::setHandler({}); }
    QStringList texts;
};

// Files named on command lines, below a folder with a blank in its name.
class Files
{
public:
    Files()
    {
        QDir(dir.path()).mkpath("My Configs");
        for (const char *name : {"Alpha.zvb", "Unknown.zvb", "My Configs/Beta.ZVB", "My Configs/:Gamma.zvb", "t.zvt", "l.zvl", "autostart.zvl", "My Configs/q\"uote.zip",
                                 "a.zip", "a.EXE", "Data.z03", "doc.txt"})
            QFile(path(name)).open(QIODevice::WriteOnly);
    }
    QString path(const QString &name) const { return dir.path() + "/" + name; }

private:
    QTemporaryDir dir;
};

TEST(clsStringFunctions, StripQuotes)
{
    const clsStringFunctions strings;
    EXPECT_EQ(strings.StripQuotes("\"\"\""), "");
    EXPECT_EQ(strings.StripQuotes(""), "");
    EXPECT_EQ(strings.StripQuotes("\"/a b/c\"d"), "/a b/cd");
}

TEST(clsStringFunctions, LongFilenameGivesTheFullPathOfAnExistingName)
{
    const Files files;
    const clsStringFunctions strings;
    MessageRecorder messages;
    const QString beta = files.path("My Configs/Beta.ZVB");
    EXPECT_EQ(strings.LongFilename(beta), beta);
    EXPECT_EQ(strings.LongFilename(files.path("My Configs//./Beta.ZVB")), beta);
    EXPECT_EQ(strings.LongFilename(files.path("My Configs/")), files.path("My Configs"));
    const QString saved = QDir::currentPath();
    QDir::setCurrent(files.path("My Configs"));
    EXPECT_EQ(strings.LongFilename("Beta.ZVB"), beta);
    EXPECT_EQ(strings.LongFilename(":Gamma.zvb"), files.path("My Configs/:Gamma.zvb"));
    QDir::setCurrent(saved);
    EXPECT_EQ(strings.LongFilename(""), "");
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST(clsStringFunctions, LongFilenameIsEmptyForAMissingLevel)
{
    const Files files;
    const clsStringFunctions strings;
    MessageRecorder messages;
    // The file is there, one level above it is not.
    EXPECT_EQ(strings.LongFilename(files.path("Missing/../Alpha.zvb")), "");
    EXPECT_EQ(strings.LongFilename(files.path("nothing.zvb")), "");
    // The caller says what was not found.
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST(modCommon, CommandLineFromArguments)
{
    const QString current = QDir::currentPath();
    struct Case { QStringList arguments; QString text; };
    const Case cases[] = {
        {{}, ""},
        {{"/autostart"}, "/autostart"},
        {{"/tmp/a.zvb", "/tmp/b c/d.zvt"}, "/tmp/a.zvb \"/tmp/b c/d.zvt\""},
        {{"\"/tmp/q.zvb\"", "\"/tmp/r s.zvb\""}, "\"/tmp/q.zvb\" \"/tmp/r s.zvb\""},
        {{"rel dir/x.zvb"}, "\"" + current + "/rel dir/x.zvb\""},
        {{"rel.zvl"}, current + "/rel.zvl"},
        // A leading colon is part of a file's name, not a resource of the program's own.
        {{":rel.zvl"}, current + "/:rel.zvl"},
        {{"/tmp/Ünïcødé/файл.zvb"}, "/tmp/Ünïcødé/файл.zvb"},
        // Quotes that are part of a name are doubled inside quotes.
        {{"/tmp/my dir/a\"b.zip"}, "\"/tmp/my dir/a\"\"b.zip\""},
        {{"a\"b\""}, "\"" + current + "/a\"\"b\"\"\""},
        {{"\"x"}, "\"" + current + "/\"\"x\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(modCommon::CommandLine(c.arguments), c.text) << c.arguments.join('|').toStdString();
}

// A main window of our own with the controls command processing works on.
struct MainWindowHost
{
    MainWindowHost()
    {
        frmMain.setObjectName("frmMain");
        lvConfig->setObjectName("lvConfig");
        for (const char *name : {"Alpha", "Beta", "Gamma"})
            new QTreeWidgetItem(lvConfig, QStringList(name));
        for (QTimer *timer : {tmrViewLog, tmrZipViewer, tmrWizard}) {
            timer->setSingleShot(true);
            timer->setInterval(100);
        }
        tmrViewLog->setObjectName("tmrViewLog");
        tmrZipViewer->setObjectName("tmrZipViewer");
        tmrWizard->setObjectName("tmrWizard");
    }

    QString selectedRow() const
    {
        const auto items = lvConfig->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text(0);
    }
    // The timers started, each with the names it was given ("|" between them).
    QString startedTimer() const
    {
        QStringList started;
        for (QTimer *timer : {tmrViewLog, tmrZipViewer, tmrWizard}) {
            if (timer->isActive())
                started << timer->objectName() + " " + modFunctions::CommandTimers::take(timer).join('|');
        }
        return started.join(", ");
    }

    QWidget frmMain;
    QTreeWidget *lvConfig = new QTreeWidget(&frmMain);
    QTimer *tmrViewLog = new QTimer(&frmMain);
    QTimer *tmrZipViewer = new QTimer(&frmMain);
    QTimer *tmrWizard = new QTimer(&frmMain);
};

TEST(modFunctions, ProcessCommandStringActsOnTheNames)
{
    const Files files;
    const QString alpha = files.path("Alpha.zvb");
    const QString beta = files.path("My Configs/Beta.ZVB");
    const QString doc = files.path("doc.txt");
    const QString log = files.path("l.zvl");
    const QString zip = files.path("a.zip");
    const QString missing = files.path("Missing/x.zvb");
    const QString notFound = "Pendrel|The file was not found:\r\n";
    enum Window { Hidden, Shown, Minimised };
    struct Case {
        QString command;
        Window window;
        QString selected;      // the row selected; LoadConfig is set exactly then
        QString timer;         // the timer started and its names
        QStringList messages;
    };
    const Case cases[] = {
        {"", Hidden, "", "", {}},
        {"/autostart", Minimised, "", "", {}},
        {doc + " /autostart", Minimised, "", "", {}},
        {"\"/autostart\"", Minimised, "", "", {}},
        {"/autostartup", Minimised, "", "", {}},
        // Within a path the text is part of a name, not the switch.
        {files.path("autostart.zvl"), Shown, "", "tmrViewLog " + files.path("autostart.zvl"), {}},
        {alpha, Shown, "Alpha", "", {}},
        // A quoted name, and a name followed by a blank, count like the bare name.
        {"\"" + beta + "\"", Shown, "Beta", "", {}},
        {alpha + " ", Shown, "Alpha", "", {}},
        {files.path("Unknown.zvb"), Shown, "", "", {}},
        {log, Shown, "", "tmrViewLog " + log, {}},
        {"\"" + zip + "\"", Shown, "", "tmrZipViewer " + zip, {}},
        {files.path("a.EXE"), Shown, "", "tmrZipViewer " + files.path("a.EXE"), {}},
        // A later part of a set (the only file on a disc set's last disc) opens the set.
        {files.path("Data.z03"), Shown, "", "tmrZipViewer " + files.path("Data.z03"), {}},
        {doc, Shown, "", "tmrWizard " + doc, {}},
        {doc + " " + log, Shown, "", "tmrWizard " + doc + "|" + log, {}},
        {"\"" + beta + "\" " + doc, Shown, "", "tmrWizard " + beta + "|" + doc, {}},
        // Empty names make the text count as several; the wizard gets the others.
        {" " + doc, Shown, "", "tmrWizard " + doc, {}},
        {doc + "  " + log, Shown, "", "tmrWizard " + doc + "|" + log, {}},
        // Case matters: this is a name, and no file has it.
        {"/AUTOSTART", Shown, "", "", {notFound + "/AUTOSTART"}},
        // A name holding a double quote, in a folder with a blank, as a second start writes it.
        {modCommon::CommandLine({files.path("My Configs/q\"uote.zip")}), Shown, "",
         "tmrZipViewer " + files.path("My Configs/q\"uote.zip"), {}},
        // A name that leads to nothing is said so, and opens nothing: no wizard, no viewer.
        {missing, Shown, "", "", {notFound + missing}},
        {files.path("none.zip"), Shown, "", "", {notFound + files.path("none.zip")}},
        {"\"" + files.path("My Configs/none.zip") + "\"", Shown, "", "", {notFound + files.path("My Configs/none.zip")}},
        {missing + " " + doc + " " + files.path("none.txt") + " " + log, Shown, "", "tmrWizard " + doc + "|" + log,
         {"Pendrel|These files were not found:\r\n" + missing + "\r\n" + files.path("none.txt")}},
        // What is left decides: an archive beside a missing name goes to the viewer alone.
        {"\"" + missing + "\" " + zip, Shown, "", "tmrZipViewer " + zip, {notFound + missing}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        MainWindowHost host;
        MessageRecorder messages;
        modFunctions::LoadConfig = false;
        modFunctions::ProcessCommandString(&host.frmMain, c.command);
        EXPECT_EQ(host.frmMain.isMinimized(), c.window == Minimised);
        EXPECT_EQ(host.frmMain.isVisible(), c.window == Shown);
        EXPECT_EQ(host.selectedRow(), c.selected);
        EXPECT_EQ(modFunctions::LoadConfig, !c.selected.isEmpty());
        EXPECT_EQ(host.startedTimer(), c.timer);
        EXPECT_EQ(messages.texts, c.messages);
    }
}

// Names whose bytes are not UTF-8, as a second start hands them over: a folder goes to the
// wizard with its bytes kept, a missing one is named readably, and an archive so named is
// not opened, with a message that says why.
TEST(modFunctions, NamesThatAreNotTextKeepTheirBytes)
{
    const Files files;
    const QByteArray folder = QFile::encodeName(files.path("dir")) + "\xe9";
    const QByteArray archive = QFile::encodeName(files.path("a")) + "\xe9.zip";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    ASSERT_EQ(::close(::open(archive.constData(), O_CREAT | O_WRONLY, 0600)), 0);
    const QString missing = NativeName::decode(QFile::encodeName(files.path("none")) + "\xe9");
    const QString missingShown = files.path("none") + QChar::ReplacementCharacter;
    struct Case {
        QByteArray handedOver;
        QString timer;
        QStringList messages;
    };
    const Case cases[] = {
        {folder, "tmrWizard " + NativeName::decode(folder), {}},
        {"\"" + folder + "\" " + NativeName::encode(missing), "tmrWizard " + NativeName::decode(folder),
         {"Pendrel|The file was not found:\r\n" + missingShown}},
        {archive, "",
         {"Pendrel|The file's name is not valid UTF-8 text: Pendrel can back it up, but cannot open it as a "
          "configuration, template, log or archive:\r\n" + files.path("a") + QChar::ReplacementCharacter + ".zip"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handedOver.toHex().toStdString());
        MainWindowHost host;
        MessageRecorder messages;
        modFunctions::ProcessCommandString(&host.frmMain, modCommon::HandedOverText(c.handedOver));
        EXPECT_EQ(host.startedTimer(), c.timer);
        EXPECT_EQ(messages.texts, c.messages);
    }
    // Qt cannot reach them to remove them.
    ::rmdir(folder.constData());
    ::unlink(archive.constData());
}

// Commands close together each keep their names, and the timers of one window take their
// turns in the order the commands came, whichever timer each started.
TEST(modFunctions, CommandTimersKeepEachCommandsNamesInOrder)
{
    const Files files;
    const QString doc = files.path("doc.txt");
    const QString zip = files.path("a.zip");
    const QString log = files.path("l.zvl");
    MainWindowHost host;
    for (const QString &command : {doc, zip, "\"" + doc + "\" " + log, zip})
        modFunctions::ProcessCommandString(&host.frmMain, command);
    using namespace modFunctions::CommandTimers;
    EXPECT_TRUE(hasTurn(host.tmrWizard));
    EXPECT_FALSE(hasTurn(host.tmrZipViewer));
    EXPECT_TRUE(hasTurn(host.tmrViewLog)) << "a timer that holds nothing keeps no one waiting";
    EXPECT_EQ(take(host.tmrWizard), QStringList{doc});
    EXPECT_TRUE(host.tmrWizard->isActive()) << "the timer goes on for the next names";
    EXPECT_FALSE(hasTurn(host.tmrWizard));
    host.tmrZipViewer->stop();
    EXPECT_EQ(take(host.tmrZipViewer), QStringList{zip});
    EXPECT_TRUE(host.tmrZipViewer->isActive());
    EXPECT_TRUE(hasTurn(host.tmrWizard));
    EXPECT_EQ(take(host.tmrWizard), QStringList({doc, log}));
    EXPECT_EQ(take(host.tmrZipViewer), QStringList{zip});
    EXPECT_EQ(take(host.tmrZipViewer), QStringList());
}

TEST(modFunctions, TemplateOpensInTheEditorOverTheShownWindow)
{
    const Files files;
    MainWindowHost host;
    QStringList opened;
    TemplateEditor::setEditor([&](const QString &sName, bool bNew) {
        opened << QString("%1 new=%2 shown=%3").arg(sName).arg(bNew).arg(host.frmMain.isVisible());
    });
    modFunctions::ProcessCommandString(&host.frmMain, "\"" + files.path("t.zvt") + "\"");
    TemplateEditor::setEditor({});
    EXPECT_EQ(opened, QStringList({files.path("t.zvt") + " new=0 shown=1"}));
    EXPECT_EQ(host.startedTimer(), "");
}

} // namespace
