/*
 * Drives the template list window and the template editor through their own buttons and checks
 * what reaches the disk, the keyring and the settings. A fixture empties the settings and the
 * template folder before a test, then puts recorders in place of dialogs, animations, help pages
 * and the keyring. Tests queue replies and typed names, set an action to run inside the editor,
 * click a command, and compare the recorded texts and the files with what they expect. The queues
 * must be filled before the click, because the dialog handler answers while the click is still
 * running. Showing the list over an empty folder raises a question of its own, which also takes a
 * queued answer.
 */
#include "listbox/mllistbox.h"
#include "platform/desktop/keyring.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/profile/inifile.h"
#include "platform/system/shellopen.h"
#include "program/settings/generaloptions.h"
#include "program/settings/zipoptions.h"
#include "program/store/configurationpasswords.h"
#include "program/store/optionpage.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/animatedrects.h"
#include "program/ui/optionbar.h"
#include "program/ui/templatechooser.h"
#include "program/ui/weffects.h"
#include "program/wizard/frmtemplate.h"
#include "program/wizard/frmtemplatelist.h"
#include "program/wizard/templateeditor.h"
#include "shortcutbar/control/ctxbrenlow.h"
#include "tests/testmain/memorykeyring.h"
#include "tests/testmain/shownlabel.h"
#include "tests/testmain/testanimatedrects.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/testkeyring.h"
#include "tests/testmain/testshellopen.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so a test that
// compares contents should first know that the file was there.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What crudini reads: a value, or without a section every value as "[ section ] key = value" lines.
QString crudini(const QString &path, const QString &section = {}, const QString &key = {})
{
    // With a section the arguments become "--get path section key", without one "--get
    // --format=lines path". The order matters, as crudini takes the section and key by position
    // after the file.
    QProcess process;
    QStringList arguments{QStringLiteral("--get")};
    if (section.isEmpty())
        arguments << QStringLiteral("--format=lines");
    arguments << path;
    if (!section.isEmpty())
        arguments << section << key;
    process.start(QStringLiteral("crudini"), arguments);
    // False comes back both when the program cannot be started and when it runs too long. The
    // marker text then shows up in the failed comparison instead of an empty value.
    if (!process.waitForFinished(TestEnvironment::HangGuardMilliseconds))
        return QStringLiteral("<crudini failed>");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Every file and folder below the test's root, as find lists them.
QStringList everything()
{
    QProcess find;
    find.start(QStringLiteral("find"), {TestEnvironment::root()});
    find.waitForFinished(10000);
    // find lists entries in directory order, which may differ between runs, hence the sort before
    // two listings are compared. Only paths are listed, so a changed file content does not show
    // here.
    QStringList found = QString::fromUtf8(find.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    found.sort();
    return found;
}

// Finds an option page by object name and class at any depth below the editor, so that tests can
// reach the controls inside the page without the editor exposing them.
template<class Page>
Page &page(frmTemplate &editor, const char *name)
{
    auto *found = editor.findChild<Page *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
}

// isVisible() is true only when the parents are shown too, so a test has to call editor.show()
// before it asks which page is in front.
QStringList shownPages(const frmTemplate &editor)
{
    QStringList names;
    for (OptionPage *page : OptionPage::onHost(&editor))
        if (page->isVisible())
            names << page->objectName();
    return names;
}

// Holds the recorders and reply queues that the tests share. Each test gets a fresh object, so the
// lists start empty, but the handlers, settings, folder and RunState are global and must be set
// and undone here.
class TemplatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stored values such as TemplateWindowPos would otherwise carry over from one test to the
        // next and move the editor.
        QSettings("Pendrel", "Pendrel").clear();
        folder = modCommon::TemplateFolder();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        RunState::ConfigChanged = false;
        // Only the editor's animations are kept, so one opening and closing adds exactly two
        // entries and tests can index them by position.
        TestAnimatedRects::setHandler([this](QWidget *window, const QRect &from, const QRect &to) {
            if (window->objectName() == u"frmTemplate")
                animations << std::make_pair(from, to);
        });
        frmTemplateList::install();
        frmTemplate::install();
        auto memory = std::make_unique<MemoryKeyring>();
        // The plain pointer has to be taken before the move, after which memory is null. It lets
        // tests look at the entries while the installed keyring is in use.
        keyring = memory.get();
        TestKeyring::install(std::move(memory));
        // Nothing is really opened: the file name without its folder is noted and success
        // reported, so help tests compare names such as "Filter Options.html".
        TestShellOpen::setOpener([this](const QString &path, const QString &) {
            opened << QFileInfo(path).fileName();
            return true;
        });
        // Boxes are answered from a queue (OK, or No for a question, when it is empty), the
        // input box takes the next typed text, the editor runs the test's action.
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                boxes << box->text();
                // button() gives null for a button the box does not have. The entry therefore says
                // something only for boxes that offer No, and the same null test below picks
                // between No and Ok as the fallback answer.
                noIsDefault << (box->defaultButton() == box->button(QMessageBox::No));
                // Every message box takes an entry, plain notices included, so the queue must list
                // the answers in the order in which the boxes appear.
                if (!answers.isEmpty())
                    return int(answers.takeFirst());
                return int(box->button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok);
            }
            if (auto *input = qobject_cast<QInputDialog *>(&dialog)) {
                prompts << input->labelText() + u'|' + input->windowTitle();
                shownPrompts << shownBy(*input->findChild<QLabel *>());
                // An empty queue cancels the prompt. Tests that only want to see the question
                // leave typed empty, and nothing is then created or cloned.
                if (typed.isEmpty())
                    return int(QDialog::Rejected);
                input->setTextValue(typed.takeFirst());
                return int(QDialog::Accepted);
            }
            if (auto *editor = qobject_cast<frmTemplate *>(&dialog)) {
                editors << editor->windowTitle() + (editor->m_bNew ? " (new)" : "");
                editorOwners << editor->parentWidget();
                // The action runs in place of the user while the command that opened the editor is
                // still waiting. Without an action the editor is left at once with result 0, as is
                // any other dialog.
                if (editorAction)
                    editorAction(*editor);
            }
            return 0;
        });
    }

    // The handlers hold this fixture's address, so they have to be taken out before the object
    // goes. The list window is unloaded after that, and the folder is removed last.
    void TearDown() override
    {
        TestDialogRunner::setHandler({});
        TestAnimatedRects::setHandler({});
        TestShellOpen::setOpener({});
        TestKeyring::install({});
        TemplateEditor::setEditor({});
        ProgramWindows::unload(ProgramWindows::find("frmTemplateList"));
        ProgramWindows::setLoader("frmTemplateList", {});
        // No event loop runs between tests, so windows handed to deleteLater() would live on into
        // the next one unless their deletion is forced here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir(folder).removeRecursively();
        RunState::ConfigChanged = false;
    }

    // The list as the main window shows it: filled when shown.
    frmTemplateList &list()
    {
        // Tests compare the editor's owner with &list() and use its buttons across several calls,
        // so they count on load() giving back the window that is already loaded. The first call
        // shows it, which over an empty folder brings up the offer to create a template.
        auto *window = qobject_cast<frmTemplateList *>(ProgramWindows::load(QStringLiteral("frmTemplateList")));
        if (!window->isVisible())
            window->show();
        return *window;
    }

    // Reads the rows as displayed: file name, "\r\n", then the description. The call shows the
    // list if it is not yet visible, so files meant to be in it should be written before.
    QStringList rows()
    {
        QStringList texts;
        for (int row = 0; row < list().Dunmar->ListCount(); ++row)
            texts << list().Dunmar->List(short(row));
        return texts;
    }

    // The row is found through the full path in modCommon::m_Templates, which relies on that list
    // and the rows having the same order. A file not in it gives -1, which means no selection.
    void selectRow(const QString &fileName)
    {
        list().Dunmar->setListIndex(int(modCommon::m_Templates.indexOf(path(fileName))));
    }

    // Joins the text without cleaning it, so the result matches the paths in titles, questions and
    // keyring entries character for character.
    QString path(const QString &fileName) const { return folder + u'/' + fileName; }

    // A template file as the store writes it.
    void writeTemplate(const QString &fileName, const QString &description)
    {
        // The comment box is ticked and its text filled on purpose: clearing the text later is
        // enough to make the General page invalid. CompLevel 3 is likewise a value to tell apart
        // from index 0.
        IniFile file;
        file.setValue("Template", "Description", description);
        file.setValue("GeneralOptions", "CommentCK", "1");
        file.setValue("GeneralOptions", "CommentText", "Made by hand");
        file.setValue("ZipOptions", "CompLevel", "3");
        // ASSERT returns from this helper only, which is why it is a void function; the calling
        // test carries on with the failure recorded.
        ASSERT_TRUE(file.save(path(fileName)));
    }

    QString folder;
    // Not owned: the object belongs to what TestKeyring::install() was given, and the pointer is
    // not to be used once TearDown has replaced it.
    MemoryKeyring *keyring = nullptr;
    QStringList boxes;
    QList<bool> noIsDefault;
    // Taken from the front, one for each message box. Entries left over stay for the next box, so
    // tests assign the whole list anew rather than append to it.
    QList<QMessageBox::StandardButton> answers;
    QStringList typed;
    QStringList prompts;
    QList<ShownLabel> shownPrompts;
    QStringList editors;
    QList<QWidget *> editorOwners;
    QStringList opened;
    // The editor's opening and closing animations: from, to.
    QList<std::pair<QRect, QRect>> animations;
    // Stays set until replaced and so runs again at each later opening of the editor in the same
    // test. It should end by clicking Save or Exit, as no user is there to close the window.
    std::function<void(frmTemplate &)> editorAction;
};

TEST_F(TemplatesTest, NewSavesTheDescriptionAndPagesEditShowsThemAndDeleteRemovesTheFile)
{
    // The file is read with a separate ini reader, so that a mistake shared by the program's own
    // writing and reading cannot hide.
    if (QStandardPaths::findExecutable("crudini").isEmpty())
        GTEST_SKIP() << "crudini is not installed";
    answers = {QMessageBox::No}; // the empty folder's offer to create a template
    ASSERT_TRUE(rows().isEmpty());

    typed = {"Weekly"};
    editorAction = [](frmTemplate &editor) {
        editor.txtDescription->setPlainText("Every Friday evening");
        page<GeneralOptions>(editor, "GeneralOptions").findChild<QCheckBox *>("chkCommentCK")->click();
        page<GeneralOptions>(editor, "GeneralOptions").findChild<QPlainTextEdit *>("txCommentText")->setPlainText("Weekly run");
        page<ZipOptions>(editor, "ZipOptions").findChild<QComboBox *>("cmbCompLevel")->setCurrentIndex(0);
        editor.cmdSave->click();
    };
    // Drops the offer made by the empty list, so that the check below sees only boxes raised by
    // New itself.
    boxes.clear();
    list().cmdNew_Click();
    const QString weekly = path("Weekly.ZVT");
    EXPECT_EQ(prompts.last(), "Please enter the name for the new template|Template Name");
    EXPECT_EQ(editors, QStringList{"Pendrel Template - " + weekly + " (new)"});
    EXPECT_EQ(editorOwners, QList<QWidget *>{&list()});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    // The editor opens from New and closes towards it.
    const QRect newButton = wEffects::windowRect(list().cmdNew);
    // ASSERT, because the next lines index the list: the first entry is the opening, whose start
    // is the button, and the second the closing, whose end is the button.
    ASSERT_EQ(animations.size(), 2);
    EXPECT_EQ(animations[0].first, newButton);
    EXPECT_EQ(animations[1].second, newButton);

    // The file as crudini reads it: the sections in order, and the values set.
    QStringList sections;
    const QStringList lines = crudini(weekly).split(u'\n');
    for (const QString &line : lines) {
        // "[ ZipOptions ] CompLevel = 0" is cut at " ] " to "[ ZipOptions", and mid(2) drops the
        // bracket and blank, leaving "ZipOptions". Keeping first appearances only gives the order
        // of the sections in the file.
        const QString section = line.section(" ] ", 0, 0).mid(2);
        if (!sections.contains(section))
            sections << section;
    }
    EXPECT_EQ(sections, QStringList({"Template", "GeneralOptions", "FileOptions", "ZipOptions", "SpanningOptions",
                                     "FilterOptions", "CDRWOptions"}));
    EXPECT_TRUE(lines.contains("[ Template ] Description = Every Friday evening"));
    // The Template section holds the description and nothing else; a second key there would give a
    // second line.
    EXPECT_EQ(lines.filter("[ Template ]").size(), 1);
    EXPECT_TRUE(lines.contains("[ GeneralOptions ] CommentCK = 1"));
    EXPECT_TRUE(lines.contains("[ GeneralOptions ] CommentText = Weekly run"));
    EXPECT_TRUE(lines.contains("[ ZipOptions ] CompLevel = 0"));
    EXPECT_EQ(rows(), QStringList{"Weekly.ZVT\r\nEvery Friday evening"});

    // Edit shows them again, on a fresh editor opened from Edit.
    QStringList seen;
    editorAction = [&seen](frmTemplate &editor) {
        seen << editor.txtDescription->toPlainText()
             << page<GeneralOptions>(editor, "GeneralOptions").CommentText()
             << QString::number(page<ZipOptions>(editor, "ZipOptions").CompLevel());
        editor.cmdExit->click();
    };
    // No row is selected by the test. Edit does nothing without one, so this also checks that New
    // leaves its template selected, and the Delete below that Edit keeps it so.
    list().cmdEdit_Click();
    EXPECT_EQ(editors.last(), "Pendrel Template - " + weekly);
    EXPECT_EQ(seen, QStringList({"Every Friday evening", "Weekly run", "0"}));
    const QRect editButton = wEffects::windowRect(list().cmdEdit);
    ASSERT_EQ(animations.size(), 4);
    EXPECT_EQ(animations[2].first, editButton);
    EXPECT_EQ(animations[3].second, editButton);

    // Delete asks; No keeps the file, Yes removes it (and the emptied list offers a new one).
    answers = {QMessageBox::No};
    boxes.clear();
    list().cmdDelete_Click();
    EXPECT_EQ(boxes, QStringList{"Are you sure you wish to delete template " + weekly +
                                 "?\r\n(The file will be PERMANENTLY removed)"});
    EXPECT_TRUE(QFileInfo::exists(weekly));
    // Two boxes follow: Yes goes to the question about the file, No to the offer made once the
    // list is empty.
    answers = {QMessageBox::Yes, QMessageBox::No};
    list().cmdDelete_Click();
    EXPECT_FALSE(QFileInfo::exists(weekly));
    EXPECT_EQ(boxes.last(), "No Templates Found.  Do you wish to create a new one?");
}

// A template handed over keeps the name its maker chose: the clone's question shows it as it is.
TEST_F(TemplatesTest, TheCloneQuestionNamesTheTemplateAsItIs)
{
    // These names hold markup that a label would render if it took the text as rich text: a bold
    // tag with an image, an open comment that would swallow the rest, and a link.
    const char *names[]{"<b>X<img src=x>.ZVT", "a.txt<!--.ZVT", "<a href=\"http:evil.example\">link.ZVT"};
    for (const char *name : names)
        writeTemplate(name, "Handed over");
    for (const char *name : names) {
        SCOPED_TRACE(name);
        selectRow(name);
        shownPrompts.clear();
        list().cmdClone_Click();
        ASSERT_EQ(shownPrompts.size(), 1);
        // The text compared is what the label shows, not what was set on it. A rendered "<b>"
        // would be missing here, and the link test below catches an anchor.
        EXPECT_EQ(shownPrompts[0].text, QStringLiteral("Please enter the name for the clone of ") + name);
        EXPECT_FALSE(shownPrompts[0].link);
    }
}

// Names and descriptions others wrote are shown with what a reader cannot see written out:
// an override cannot turn "fdp.exe.ZVT" round, a line break cannot split a row and
// invisible joiners cannot make two names look alike, in the list, the editor's title,
// the clone's prompt and the Delete question.
TEST_F(TemplatesTest, NamesAndDescriptionsOthersWroteAreShownEscaped)
{
    // The cases stand in the order in which the list sorts them (tpl, two, zw), since the expected
    // rows are gathered in this order and compared as a whole.
    const struct
    {
        QString name;
        QString description;
        QString shownName;
        QString shownDescription;
    } cases[] = {
        {u"tpl_\u202Efdp.exe.ZVT"_qs, u"made by \u202Elive"_qs, "tpl_\\u202Efdp.exe.ZVT", "made by \\u202Elive"},
        {"two\nlines.ZVT", u"line\u2028two"_qs, "two\\u000Alines.ZVT", "line\\u2028two"},
        {u"zw_a\u200B\u200Db.ZVT"_qs, u"zero\u200Bwidth\uFEFF"_qs, "zw_a\\u200B\\u200Db.ZVT", "zero\\u200Bwidth\\uFEFF"},
    };
    QStringList expectedRows;
    for (const auto &c : cases) {
        writeTemplate(c.name, c.description);
        expectedRows << c.shownName + "\r\n" + c.shownDescription;
    }
    EXPECT_EQ(rows(), expectedRows);

    editorAction = [](frmTemplate &editor) { editor.cmdExit->click(); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shownName.toStdString());
        selectRow(c.name);
        list().cmdEdit_Click();
        EXPECT_EQ(editors.last(), "Pendrel Template - " + folder + u'/' + c.shownName);

        // The row is chosen again before each command, so that a check does not depend on what the
        // one before it did to the selection.
        selectRow(c.name);
        shownPrompts.clear();
        list().cmdClone_Click();
        ASSERT_EQ(shownPrompts.size(), 1);
        EXPECT_EQ(shownPrompts[0].text, "Please enter the name for the clone of " + c.shownName);

        selectRow(c.name);
        boxes.clear();
        // No keeps the file, so the rows of the later cases stay as they were.
        answers = {QMessageBox::No};
        list().cmdDelete_Click();
        EXPECT_EQ(boxes, QStringList{"Are you sure you wish to delete template " + folder + u'/' + c.shownName +
                                     "?\r\n(The file will be PERMANENTLY removed)"});
        EXPECT_TRUE(QFileInfo::exists(path(c.name)));
    }
}

TEST_F(TemplatesTest, CloneCopiesTheTemplateWithItsDescriptionAndPassword)
{
    writeTemplate("Weekly.ZVT", "Weekly");
    // The password is kept in the keyring under the template's path, not in the file, so a copy of
    // the file alone would lose it.
    ASSERT_EQ(ConfigurationPasswords::store(path("Weekly.ZVT"), "s3cret"), ConfigurationPasswords::Kept::InKeyring);
    const QByteArray weekly = bytesOf(path("Weekly.ZVT"));
    selectRow("Weekly.ZVT");

    // "Copy" and "copy.zvt" as typed: the extension is added only when missing.
    typed = {"Copy", "copy.zvt"};
    list().cmdClone_Click();
    selectRow("Weekly.ZVT");
    list().cmdClone_Click();
    EXPECT_EQ(prompts, QStringList(2, "Please enter the name for the clone of Weekly.ZVT|Template Clone"));
    EXPECT_TRUE(boxes.isEmpty());
    // Only the description line may differ from the source. The expected bytes are made by that
    // one replacement, so any reordered key or changed line end fails the comparison.
    QByteArray expected = weekly;
    expected.replace("Description=Weekly\n", "Description=Clone of Weekly.ZVT\n");
    // Guards the test itself: had the replacement found nothing, a clone that kept the old
    // description would pass.
    ASSERT_NE(expected, weekly);
    for (const char *clone : {"Copy.ZVT", "copy.zvt"}) {
        EXPECT_EQ(bytesOf(path(clone)), expected) << clone;
        QString password;
        EXPECT_EQ(ConfigurationPasswords::read(path(clone), password), Keyring::Result::Found) << clone;
        EXPECT_EQ(password, "s3cret");
    }
    // The list ignores case when sorting and puts "copy.zvt" before "Weekly.ZVT". The plain sort
    // of the file names below goes by character code, where capitals come first, so there it is
    // last.
    EXPECT_EQ(rows(), QStringList({"Copy.ZVT\r\nClone of Weekly.ZVT", "copy.zvt\r\nClone of Weekly.ZVT",
                                   "Weekly.ZVT\r\nWeekly"}));
    // No file of the clone's making is left beside them.
    QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    files.sort();
    EXPECT_EQ(files, QStringList({"Copy.ZVT", "Weekly.ZVT", "copy.zvt"}));
}

TEST_F(TemplatesTest, CloneOntoAnExistingTemplateAsksFirstAndOntoItselfDoesNothing)
{
    writeTemplate("Weekly.ZVT", "Weekly");
    writeTemplate("Daily.ZVT", "Daily");
    // Only the target has a password. It must survive a refused replacement and be gone after an
    // accepted one.
    ASSERT_EQ(ConfigurationPasswords::store(path("Daily.ZVT"), "daily"), ConfigurationPasswords::Kept::InKeyring);
    const QByteArray daily = bytesOf(path("Daily.ZVT"));
    const QByteArray weekly = bytesOf(path("Weekly.ZVT"));

    // No, the default, leaves the existing template byte for byte.
    selectRow("Weekly.ZVT");
    typed = {"Daily"};
    answers = {QMessageBox::No};
    list().cmdClone_Click();
    EXPECT_EQ(boxes, QStringList{"The template " + path("Daily.ZVT") + " already exists.  Do you wish to replace it?"});
    EXPECT_EQ(noIsDefault, QList<bool>{true});
    EXPECT_EQ(bytesOf(path("Daily.ZVT")), daily);

    // Onto the selected template's own file: nothing is asked or written.
    boxes.clear();
    // "Weekly" becomes "Weekly.ZVT" and so names the source itself, as does the second.
    // "./Weekly.ZVT" would lead to the same file, but is refused for its form first, which
    // accounts for the single box expected below.
    for (const char *name : {"Weekly", "Weekly.ZVT", "./Weekly.ZVT"}) {
        selectRow("Weekly.ZVT");
        typed = {name};
        list().cmdClone_Click();
    }
    EXPECT_EQ(boxes, QStringList{"\"./Weekly.ZVT\" cannot be used as a name.  A name cannot contain \"/\" or "
                                 "begin with \".\"."});
    EXPECT_EQ(bytesOf(path("Weekly.ZVT")), weekly);

    // Yes replaces it, password entry included (the source has none).
    selectRow("Weekly.ZVT");
    typed = {"Daily.ZVT"};
    answers = {QMessageBox::Yes};
    list().cmdClone_Click();
    EXPECT_EQ(IniFile::load(path("Daily.ZVT")).value("Template", "Description"), "Clone of Weekly.ZVT");
    QString password;
    // The old entry has to go with the old file, or the clone would be paired with a password its
    // source never had.
    EXPECT_EQ(ConfigurationPasswords::read(path("Daily.ZVT"), password), Keyring::Result::NotFound);
}

TEST_F(TemplatesTest, NamesThatAreNoPlainFileNamesAreRefusedAndWriteNothing)
{
    writeTemplate("Weekly.ZVT", "Weekly");
    selectRow("Weekly.ZVT");
    // Taken once the list window is up, so that any difference at the end comes from New and
    // Clone. It covers the whole test root, as "../x" would land outside the template folder.
    const QStringList before = everything();
    const QString refusal = "\" cannot be used as a name.  A name cannot contain \"/\" or begin with \".\".";
    for (const char *name : {"a/b", "../x", "..", ".hidden"}) {
        boxes.clear();
        editors.clear();
        typed = {name};
        list().cmdNew_Click();
        typed = {name};
        selectRow("Weekly.ZVT");
        list().cmdClone_Click();
        // One refusal from New and one from Clone, with the same words. The name is quoted as
        // typed, without an extension added.
        EXPECT_EQ(boxes, QStringList(2, '"' + QString::fromLatin1(name) + refusal)) << name;
        EXPECT_TRUE(editors.isEmpty()) << name;
    }
    EXPECT_EQ(everything(), before);
}

TEST_F(TemplatesTest, FailedCopiesAndDeletesAreToldAndTheListGoesOn)
{
    writeTemplate("Weekly.ZVT", "Weekly");
    writeTemplate("Monthly.ZVT", "Monthly");
    // The file vanished behind the list's back.
    selectRow("Weekly.ZVT");
    QFile::remove(path("Weekly.ZVT"));
    typed = {"Copy"};
    // This answer goes to the failure notice. The source is gone, so the copy must fail, leave no
    // half-made target, and the list must drop the vanished row.
    answers = {QMessageBox::Yes};
    list().cmdClone_Click();
    EXPECT_EQ(boxes.value(0), "The template Weekly.ZVT could not be copied to " + path("Copy.ZVT") + ".");
    EXPECT_FALSE(QFileInfo::exists(path("Copy.ZVT")));
    EXPECT_EQ(rows(), QStringList{"Monthly.ZVT\r\nMonthly"});

    // A file the folder does not let go of.
    boxes.clear();
    ASSERT_EQ(ConfigurationPasswords::store(path("Monthly.ZVT"), "kept"), ConfigurationPasswords::Kept::InKeyring);
    // Deleting a file needs write permission on its folder, not on the file itself, so this is
    // what makes the removal fail.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    selectRow("Monthly.ZVT");
    answers = {QMessageBox::Yes};
    list().cmdDelete_Click();
    // Given back before the checks, so that the second Delete and TearDown can remove the files
    // even if a check fails.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QFileInfo::exists(path("Monthly.ZVT"))) { // root may delete anyway
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_TRUE(boxes[1].startsWith("The template " + path("Monthly.ZVT") + " could not be deleted (")) << boxes[1].toStdString();
        QString password;
        // The password may go only after the file has gone; a template that stays must still open
        // with it.
        EXPECT_EQ(ConfigurationPasswords::read(path("Monthly.ZVT"), password), Keyring::Result::Found);
        EXPECT_EQ(rows(), QStringList{"Monthly.ZVT\r\nMonthly"});
    }
    // After Yes the template's password goes with it.
    answers = {QMessageBox::Yes, QMessageBox::No};
    // If the first Delete already succeeded, the path is no longer in the list, the index is -1
    // and this Delete does nothing. The two checks at the end hold either way.
    selectRow("Monthly.ZVT");
    list().cmdDelete_Click();
    EXPECT_FALSE(QFileInfo::exists(path("Monthly.ZVT")));
    EXPECT_TRUE(keyring->entries.isEmpty());
}

TEST_F(TemplatesTest, EditKeepsTheRowAndWithoutARowTheCommandsDoNothing)
{
    for (const char *name : {"A.ZVT", "B.ZVT", "C.ZVT"})
        writeTemplate(name, name);
    list().Dunmar->setListIndex(2);
    editorAction = [](frmTemplate &editor) { editor.cmdExit->click(); };
    list().cmdEdit_Click();
    EXPECT_EQ(editors, QStringList{"Pendrel Template - " + path("C.ZVT")});
    EXPECT_EQ(list().Dunmar->ListIndex(), "2");

    editors.clear();
    list().Dunmar->setListIndex(-1);
    // More names than could be asked for. All three still being there at the end proves that no
    // prompt was opened, just as the empty boxes prove that Yes was never used.
    typed = {"X", "X", "X"};
    list().cmdClone_Click();
    list().cmdEdit_Click();
    answers = {QMessageBox::Yes};
    list().cmdDelete_Click();
    EXPECT_TRUE(editors.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(typed.size(), 3);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

// The editor ----------------------------------------------------------------------

TEST_F(TemplatesTest, EditorShowsOnePageRightOfTheBarAndHelpFollowsIt)
{
    writeTemplate("Weekly.ZVT", "Weekly");
    QStringList shown;
    editorAction = [&](frmTemplate &editor) {
        editor.show();
        EXPECT_EQ(editor.CurOption, 0);
        EXPECT_EQ(shownPages(editor), QStringList{"GeneralOptions"});
        QTest::keyClick(editor.txtDescription, Qt::Key_F1);

        // The bar's items are found by tag, and the tag is the page number that CurOption then
        // holds: "4" brings up the filter page.
        OptionBar::itemTagged(*editor.ListBar, "4")->setSelected(true);
        EXPECT_EQ(editor.CurOption, 4);
        shown = shownPages(editor);
        const QRect bar = editor.ListBar->geometry();
        const QRect filters = editor.findChild<OptionPage *>("FilterOptions")->geometry();
        // QRect::right() is left + width - 1, so 1 is added to get the outer edge. A pixel is 15
        // twips here, which turns 60 twips into the 4 pixels of the gap.
        EXPECT_EQ(filters.left(), bar.right() + 1 + 4); // 60 twips right of the bar
        EXPECT_EQ(filters.top(), bar.top());
        EXPECT_EQ(filters.height(), bar.height());
        EXPECT_LE(filters.right(), editor.width());
        // F1 anywhere, with any shift state.
        QTest::keyClick(editor.cmdSave, Qt::Key_F1, Qt::ShiftModifier);

        // A larger window: the page shown grows with it, the buttons keep the bottom right.
        editor.resize(editor.width() + 150, editor.height() + 90);
        EXPECT_EQ(editor.findChild<OptionPage *>("FilterOptions")->height(), editor.ListBar->height());
        // The margins are 16 pixels to the right and 2 below, with the bar ending 8 above the
        // buttons. They are measured from the new window size, so they hold only if the resize has
        // laid the controls out again.
        EXPECT_EQ(editor.cmdExit->geometry().right() + 1, editor.width() - 16);
        EXPECT_EQ(editor.cmdExit->geometry().bottom() + 1, editor.height() - 2);
        EXPECT_EQ(editor.cmdSave->y(), editor.cmdExit->y());
        EXPECT_EQ(editor.ListBar->geometry().bottom() + 1, editor.cmdExit->y() - 8);
        // It cannot be made smaller than it was loaded.
        EXPECT_EQ(editor.minimumSize(), QSize(540, 396));
        // Minimised, nothing is laid out.
        const QRect exit = editor.cmdExit->geometry();
        editor.setWindowState(Qt::WindowMinimized);
        // A size change while minimised must not move the controls, so the button's place is
        // compared with the one noted just before.
        editor.resize(editor.width() + 300, editor.height() + 300);
        EXPECT_EQ(editor.cmdExit->geometry(), exit);
        editor.setWindowState(Qt::WindowNoState);
        editor.cmdHelp->click();
        editor.cmdExit->click();
    };
    selectRow("Weekly.ZVT");
    list().cmdEdit_Click();
    EXPECT_EQ(shown, QStringList{"FilterOptions"});
    // One entry for each request: F1 in the description on the first page, Shift+F1 on Save, and
    // the Help button, the last two with the filter page in front.
    EXPECT_EQ(opened, QStringList({"General Options.html", "Filter Options.html", "Filter Options.html"}));
}

TEST_F(TemplatesTest, SaveWithAFaultOnAHiddenPageBringsItForwardAndCancelWritesNothing)
{
    writeTemplate("Weekly.ZVT", "Weekly");
    const QByteArray before = bytesOf(path("Weekly.ZVT"));
    bool stayedOpen = false;
    QStringList shown;
    editorAction = [&](frmTemplate &editor) {
        editor.show();
        OptionBar::itemTagged(*editor.ListBar, "4")->setSelected(true);
        auto &general = page<GeneralOptions>(editor, "GeneralOptions");
        // The template has its comment box ticked, so an empty text is a fault, and it lies on
        // page 0 while page 4 is in front.
        general.findChild<QPlainTextEdit *>("txCommentText")->clear();
        editor.txtDescription->setPlainText("Changed");
        editor.cmdSave->click();
        stayedOpen = editor.isVisible();
        shown = shownPages(editor);
        shown << QString::number(editor.CurOption);
        // Cancel after the edits: nothing written, nothing asked.
        editor.cmdExit->click();
    };
    selectRow("Weekly.ZVT");
    list().cmdEdit_Click();
    // A single box in all: the fault is told once, and Cancel adds no question about the unsaved
    // description.
    EXPECT_EQ(boxes, QStringList{"Please enter your comment!"});
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(shown, QStringList({"GeneralOptions", "0"}));
    EXPECT_EQ(bytesOf(path("Weekly.ZVT")), before);
}

TEST_F(TemplatesTest, SaveThatCannotWriteKeepsTheEditorOpenWithItsEdits)
{
    PENDREL_AS_ORDINARY_USER(); // a folder's permissions do not bind root
    writeTemplate("Weekly.ZVT", "Weekly");
    const QByteArray before = bytesOf(path("Weekly.ZVT"));
    bool stayedOpen = false;
    QString description;
    editorAction = [&](frmTemplate &editor) {
        editor.show();
        editor.txtDescription->setPlainText("Changed");
        // A folder without write permission bars new entries and renames, though not writing into
        // an existing file, so the test holds only while saving needs the folder.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        editor.cmdSave->click();
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        stayedOpen = editor.isVisible();
        description = editor.txtDescription->toPlainText();
        // Exit is clicked only if the failed save left the editor open, so that the checks after
        // the command can report it either way.
        if (stayedOpen)
            editor.cmdExit->click();
    };
    selectRow("Weekly.ZVT");
    list().cmdEdit_Click();
    EXPECT_EQ(bytesOf(path("Weekly.ZVT")), before);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(description, "Changed");
}

TEST_F(TemplatesTest, TheDescriptionIsOneLine)
{
    editorAction = [](frmTemplate &editor) {
        editor.show();
        QTest::keyClicks(editor.txtDescription, "Every");
        // Return must add nothing at all: a blank here would give two before "day".
        QTest::keyClick(editor.txtDescription, Qt::Key_Return);
        QTest::keyClicks(editor.txtDescription, " day");
        // In the pasted text "\r\n" and "\n" each turn into one blank and the last "\r" leaves
        // nothing, so "Every day" becomes "Every day at nine".
        QApplication::clipboard()->setText("\r\nat\nnine\r");
        editor.txtDescription->paste();
        editor.cmdSave->click();
    };
    typed = {"Daily"};
    list().cmdNew_Click();
    EXPECT_EQ(IniFile::load(path("Daily.ZVT")).value("Template", "Description"), "Every day at nine");
}

TEST_F(TemplatesTest, TheWindowPlaceIsStoredWhenTheEditorCloses)
{
    if (QStandardPaths::findExecutable("crudini").isEmpty())
        GTEST_SKIP() << "crudini is not installed";
    list();
    QRect frame;
    editorAction = [&frame](frmTemplate &editor) {
        editor.show();
        editor.setGeometry(100, 80, 600, 450);
        frame = editor.geometry();
        // Closed maximised, the normal place is stored.
        editor.showMaximized();
        // Closing while maximised must store the geometry from before. At 15 twips a pixel, 100,
        // 80, 600, 450 gives "1500,1200,9000,6750".
        editor.cmdExit->click();
    };
    typed = {"Weekly"};
    list().cmdNew_Click();
    // QSettings files keys without a group under "General" and puts quotes round a text with
    // commas, which is why the expected value has them.
    const QString stored = crudini(QSettings("Pendrel", "Pendrel").fileName(), "General", "TemplateWindowPos");
    EXPECT_EQ(stored, QStringLiteral("\"%1,%2,%3,%4\"")
                          .arg(frame.x() * 15)
                          .arg(frame.y() * 15)
                          .arg(frame.width() * 15)
                          .arg(frame.height() * 15));
    // Cancelled before anything was saved: no file.
    EXPECT_FALSE(QFileInfo::exists(path("Weekly.ZVT")));

    // The next opening takes that place; a value of three parts warns and starts at 0,0.
    QRect place;
    // Kept beside the inner geometry because the fallback places the frame, title bar included, at
    // the corner, while the stored place is that of the area inside the frame.
    QRect editorFrame;
    editorAction = [&place, &editorFrame](frmTemplate &editor) {
        place = editor.geometry();
        editorFrame = editor.frameGeometry();
        editor.cmdExit->click();
    };
    typed = {"Weekly"};
    list().cmdNew_Click();
    EXPECT_EQ(place, frame);
    QSettings("Pendrel", "Pendrel").setValue("TemplateWindowPos", "15,15,9000");
    // The cancelled openings before this one left the empty list's offers behind, which would
    // shift the positions checked below.
    boxes.clear();
    typed = {"Weekly"};
    list().cmdNew_Click();
    // (The list, still empty, then offers to create a template.)
    EXPECT_EQ(boxes.value(0), "Invalid Window Position!  This may be caused by corruption of your application "
                              "settings.Reverting to default positioning");
    EXPECT_EQ(boxes.size(), 2);
    // The top left corner of the screen, the frame on it.
    EXPECT_EQ(editorFrame.topLeft(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
}

TEST_F(TemplatesTest, ANewTemplateInAFreshProgramFolderMakesItsFolders)
{
    // Removes the parent too, so that saving has to make more than one level of folder.
    QDir(QFileInfo(folder).path()).removeRecursively();
    answers = {QMessageBox::No};
    list();
    typed = {"First"};
    editorAction = [](frmTemplate &editor) { editor.cmdSave->click(); };
    list().cmdNew_Click();
    EXPECT_TRUE(QFileInfo(path("First.ZVT")).isFile());
    // Without a description the row still has its line break, with nothing after it.
    EXPECT_EQ(rows(), QStringList{"First.ZVT\r\n"});
}

// The one changed flag: the editor's edits are its own while it is loaded.
TEST_F(TemplatesTest, TheMainWindowsChangedFlagIsSetAsideWhileTheEditorIsLoaded)
{
    struct Case
    {
        bool before;
        bool save;
    };
    // All four pairs of flag and button are run, as restoring the flag must not depend on whether
    // the editor was saved or cancelled.
    for (const Case c : {Case{true, true}, Case{false, false}, Case{true, false}, Case{false, true}}) {
        RunState::ConfigChanged = c.before;
        bool clearWhenLoaded = false;
        bool setByTheEdit = false;
        editorAction = [&](frmTemplate &editor) {
            // Noted inside the action, since the flag is set aside only while the editor is loaded
            // and is back once the command returns.
            clearWhenLoaded = !RunState::ConfigChanged;
            page<GeneralOptions>(editor, "GeneralOptions").findChild<QCheckBox *>("chkProcessSubFolders")->click();
            setByTheEdit = RunState::ConfigChanged;
            (c.save ? editor.cmdSave : editor.cmdExit)->click();
        };
        typed = {"Weekly"};
        list().cmdNew_Click();
        EXPECT_TRUE(clearWhenLoaded) << c.before << c.save;
        EXPECT_TRUE(setByTheEdit) << c.before << c.save;
        EXPECT_EQ(RunState::ConfigChanged, c.before) << c.before << c.save;
        EXPECT_EQ(QFileInfo::exists(path("Weekly.ZVT")), c.save) << c.before << c.save;
        // Clears the way for the next round, where an existing file would make New meet a template
        // of the same name. After a cancel there is no file and the call just returns false.
        QFile::remove(path("Weekly.ZVT"));
    }
}

// A template named on the command line, or made from the wizard's chooser: the list is
// loaded unseen as the editor's owner and asks nothing, even with no template yet.
TEST_F(TemplatesTest, TheEditorOpenedElsewhereLoadsTheListUnseenAsItsOwner)
{
    const QString elsewhere = TestEnvironment::root() + "/Elsewhere.zvt";
    editorAction = [](frmTemplate &editor) { editor.cmdExit->click(); };
    // The path lies outside the template folder and names no existing file. False marks it as not
    // new, so the title recorded carries no "(new)".
    TemplateEditor::ShowTemplate(elsewhere, false);
    // Looked up with find() rather than list(), which would show the window and so bring up the
    // very offer that must not appear.
    QWidget *hidden = ProgramWindows::find("frmTemplateList");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(editorOwners, QList<QWidget *>{hidden});
    EXPECT_EQ(editors, QStringList{"Pendrel Template - " + elsewhere});
    EXPECT_TRUE(boxes.isEmpty());
    // The editor is unloaded once it has closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ProgramWindows::find("frmTemplate"), nullptr);
}

} // namespace
