/*
 * Drives the panel that pairs a tree of tick boxes with a list of chosen paths, and checks that
 * the two stay in step. The fixture puts the panel in a test window over a temporary folder; its
 * tests load and save a configuration, press buttons, click rows and change the file filter, then
 * compare rows, ticks and the changed flag. RunState::ConfigChanged and RunState::OverrideChanged
 * are global, so they are set anew before the steps that depend on them. Two further tests call
 * modCommon::SetNodes on plain windows, one where it must do nothing and one where it ticks the
 * rows.
 */
#include "program/settings/sourcepanel.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"

#include "platform/controls/folderview.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/profile/inifile.h"
#include "program/store/modprofile.h"
#include "program/store/runstate.h"
#include "program/ui/changemarking.h"
#include "program/ui/listview.h"
#include "program/ui/setnodes.h"
#include "tests/program/store/confighost.h"
#include "tests/testmain/shownlabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Creates missing parent folders first, so a nested path such as docs/old/b.txt takes one call. An
// existing file is replaced, because WriteOnly truncates it. A failed ASSERT_TRUE returns from
// this helper alone: the test is marked as failed but goes on.
void writeFile(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A tip's text as the user reads it: its markup taken as markup, and the breaks it allows
// inside a word too long for its line (zero-width spaces) left out.
QString readTip(const QString &tip)
{
    // A name put into the tip without escaping loses its tags on the way through setHtml, so the
    // text returned no longer equals the path. The comparisons that use this helper depend on
    // that.
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText().remove(QChar(0x200B));
}

// The message boxes shown, answered with the given button.
class Answering
{
public:
    // The handler is shared by the whole process and captures this, so the object must outlive the
    // dialogs it answers. Two of them must not overlap either: the destructor of one removes
    // whichever handler is installed.
    explicit Answering(QMessageBox::StandardButton answer)
    {
        TestDialogRunner::setHandler([this, answer](QDialog &dialog) {
            // The cast is unchecked, so nothing but message boxes may be opened while this handler
            // is installed.
            auto &box = static_cast<QMessageBox &>(dialog);
            // Title and text are joined into one string, so a single comparison covers both, as in
            // "Clear List|Are you sure you wish to clear the existing file list?".
            shown << box.windowTitle() + u'|' + box.text();
            return int(answer);
        });
    }
    ~Answering() { TestDialogRunner::setHandler({}); }

    QStringList shown;
};

// A stand-in File page with the members the panel reads by name.
class FakeFileOptions : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString IncludeListText MEMBER IncludeListText)
    Q_PROPERTY(int IncludeList MEMBER IncludeList)

public:
    using QWidget::QWidget;
    // The properties are bound straight to the fields, so assigning a field tells nobody. A test
    // sets both fields first and then emits IncludeListChanged itself.
    QString IncludeListText;
    int IncludeList = 0;

signals:
    void IncludeListChanged();
};

// The store's stand-in main window with the source panel in place of its stand-in tree
// and list, over a small temporary tree:
//   docs/ (a.txt, old/ (b.txt)), notes.txt, Makefile
class PanelTest : public ::testing::Test
{
protected:
    // The root is made canonical because the temporary folder may be reached through a symbolic
    // link, while paths are compared as text.
    PanelTest() : host(QStringLiteral("frmMain")), root(QFileInfo(dir.path()).canonicalFilePath())
    {
        writeFile(path("docs/a.txt"));
        writeFile(path("docs/old/b.txt"));
        writeFile(path("notes.txt"));
        writeFile(path("Makefile"));
        // The window's own tree and list go before the panel is built, which leaves the panel's as
        // the ones to be found under the window. The pointers are cleared because their objects
        // are gone.
        delete host.lstSource;
        delete host.dirSource;
        host.lstSource = nullptr;
        host.dirSource = nullptr;
        panel = new SourcePanel(SourcePanel::Host::MainWindow, &host);
        tree = panel->findChild<FolderView *>(QStringLiteral("dirSource"));
        list = panel->findChild<ListView *>(QStringLiteral("lstSource"));
        // The tests that click need rows that are laid out, and isVisible() on the tree needs a
        // window that is shown.
        host.resize(700, 900);
        panel->resize(700, 900);
        host.show();
        // Both flags outlive a test. They are reset after the window and panel are built, so a
        // mark raised while building does not count.
        RunState::ConfigChanged = false;
        RunState::OverrideChanged = false;
        // The schedule has a panel of its own, not hosted here.
        TestScheduleShare::setScheduleStore({[](const QString &, bool) {}, [](IniFile &, QWidget *) {}});
        // Records each call of the configuration check. The two EXPECT_FALSE sit in the callback,
        // so in every test of this fixture the panel has to ask without a message and without
        // moving the focus.
        modCommon::setConfigurationCheck([this](QWidget *form, bool message, bool focus) {
            checkedForms << form;
            EXPECT_FALSE(message);
            EXPECT_FALSE(focus);
            ++silentChecks;
            return false;
        });
    }
    // The check captures this, so it is taken out here: the destructor's body runs before the
    // members it writes to are destroyed.
    ~PanelTest() override
    {
        modCommon::setConfigurationCheck({});
        TestScheduleShare::setScheduleStore({});
    }

    QString path(const QString &relative) const { return root + u'/' + relative; }

    // Opens the folder in the tree and waits until the file system has read it.
    void open(const QString &folder)
    {
        // The spy exists before the folder is expanded, so a signal that comes at once is not
        // missed.
        QSignalSpy loaded(tree, &FolderView::directoryLoaded);
        const QModelIndex node = tree->nodeOf(folder);
        tree->TreeView()->scrollTo(node);
        tree->TreeView()->expand(node);
        // Runs the event loop until the signal for this very folder has arrived; signals for other
        // folders are passed over. On a time-out the assertion leaves open() but not the calling
        // test.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const auto &arguments : loaded) {
                if (arguments.at(0).toString() == folder)
                    return true;
            }
            return false;
        }, TestEnvironment::HangGuardMilliseconds)) << folder.toStdString();
    }

    // Takes column 0 of each row from top to bottom, so one comparison with a QStringList checks
    // number, order and text.
    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts << list->cellText(row, 0);
        return texts;
    }
    // An item that was never given a foreground reports a default brush, whose style is
    // Qt::NoBrush. Any other brush counts as grey; the colour itself is not looked at.
    bool greyed(int row) const { return list->topLevelItem(row)->foreground(0).style() != Qt::NoBrush; }
    // A path without a node gives an invalid index, whose empty data reads as 0, that is
    // Qt::Unchecked. A hidden or missing path thus counts as unticked, and so does a partly ticked
    // folder.
    bool ticked(const QString &path) const
    {
        return tree->nodeOf(path).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // Lists the paths and ticks them as opening does.
    void setSources(const QStringList &paths)
    {
        list->clear();
        tree->Enumerate();
        for (const QString &source : paths)
            list->addItem(source);
        // This has to come last: the ticks are taken from the rows, so a path added afterwards
        // would stay unticked.
        modCommon::SetNodes(&host);
    }
    QPushButton *buttonNamed(const char *name) const { return panel->findChild<QPushButton *>(name); }

    // Declared first because root is computed from it, and because members are destroyed in
    // reverse order: the window goes before the folder is removed.
    QTemporaryDir dir;
    ConfigHost host;
    QString root;
    SourcePanel *panel;
    FolderView *tree;
    ListView *list;
    int silentChecks = 0;
    // The windows passed to the check, in the order of the calls, so that a test can tell which
    // panel asked.
    QList<QWidget *> checkedForms;
};

TEST_F(PanelTest, OpeningKeepsEveryStoredSourceInOrderAndSavesThemUnchanged)
{
    // One path of each kind: a folder, a file that the filter shows, a path that is never created,
    // and a file that exists but is hidden by *.txt.
    const QStringList stored = {path("docs"), path("notes.txt"), path("gone"), path("Makefile")};
    const QString file = path("Office.ZVB");
    {
        QFile config(file);
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        QByteArray text = "[Backup]\nStatus=OK\n[Entries]\n";
        // Entries are numbered from 1, so stored[0] is written as entry 1 and stored[3] as entry
        // 4.
        for (int k = 0; k < stored.size(); ++k)
            text += QByteArray::number(k + 1) + '=' + stored[k].toUtf8() + '\n';
        config.write(text);
    }
    tree->setFileFilter(QStringLiteral("*.txt"));
    // Ticking from stored rows must not pass for a user's click, so this count has to be 0 still
    // when loading is done.
    QSignalSpy checks(tree, &FolderView::NodeCheck);

    // What opening does: reload, load, tick, empty the list, refill it from the tree.
    RunState::OverrideChanged = true;
    list->clear();
    tree->Enumerate();
    QCoreApplication::processEvents();
    modProfile::Initialize(&host, file, false, false);
    modCommon::SetNodes(&host);
    // From here the ticks are the sole record of the sources. Emptying the list must not untick
    // them, and the refill has to bring back "gone" and Makefile too, although the tree has no
    // node for either.
    list->clear();
    tree->ListCheckedNodes(tree->TreeView()->model()->index(0, 0));
    RunState::OverrideChanged = false;

    EXPECT_EQ(rows(), stored);
    // Row 2, the path that does not exist, is the grey one. Makefile in row 3 is hidden by the
    // filter but is on the disk, so it keeps its normal colour.
    for (int row = 0; row < stored.size(); ++row)
        EXPECT_EQ(greyed(row), row == 2) << row;
    EXPECT_TRUE(list->topLevelItem(2)->toolTip(0).contains(QStringLiteral("cannot be found")));
    EXPECT_FALSE(tree->nodeOf(path("Makefile")).isValid());
    // docs/old is not stored itself; its tick comes from the ticked folder above it.
    EXPECT_TRUE(ticked(path("docs/old")));
    EXPECT_EQ(checks.count(), 0);
    EXPECT_FALSE(RunState::ConfigChanged);

    ASSERT_TRUE(modProfile::SaveChanges(&host, file, false));
    // Python's configparser serves as an independent reader of the saved file. Where Python is
    // missing the test is skipped at this point, after the checks of the loading have run.
    const QString python = QStandardPaths::findExecutable(TestEnvironment::python());
    if (python.isEmpty())
        GTEST_SKIP() << "python3 missing";
    QProcess reader;
    // Without interpolation a percent sign in a path stays as it is, and optionxform = str keeps
    // the keys' case.
    reader.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import configparser, sys\n"
                                         "c = configparser.ConfigParser(interpolation=None)\n"
                                         "c.optionxform = str\n"
                                         "c.read(sys.argv[1], encoding='utf-8')\n"
                                         "for k, v in c['Entries'].items(): print(k + '=' + v)\n"),
                          file});
    ASSERT_TRUE(reader.waitForFinished(10000));
    QStringList expected;
    for (int k = 0; k < stored.size(); ++k)
        expected << QString::number(k + 1) + u'=' + stored[k];
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed().split(u'\n'), expected);
}

TEST_F(PanelTest, ClickingATreeBoxListsThePathAndMarksTheChange)
{
    // Both levels are read first, so that docs and the folder below it have nodes whose ticks can
    // be looked at.
    open(root);
    open(path("docs"));
    // A QModelIndex holds only until the model changes its structure, so it is taken after both
    // folders have been loaded.
    const QModelIndex docs = tree->nodeOf(path("docs"));
    // A user's tick arrives as the tree's model being told so.
    tree->TreeView()->model()->setData(docs, Qt::Checked, Qt::CheckStateRole);
    // Ticking docs gives one row. docs/old is ticked through its parent and gets no row of its
    // own.
    EXPECT_EQ(rows(), QStringList{path("docs")});
    EXPECT_TRUE(ticked(path("docs/old")));
    EXPECT_TRUE(RunState::ConfigChanged);
    EXPECT_EQ(silentChecks, 1);

    RunState::ConfigChanged = false;
    // With this flag set the list still follows the tick, but the configuration must not be marked
    // as changed.
    RunState::OverrideChanged = true;
    tree->TreeView()->model()->setData(docs, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(RunState::ConfigChanged);
    RunState::OverrideChanged = false;
}

// The buttons' effects on the list, the ticks and the changed mark, questions answered
// through the dialog seam.
TEST_F(PanelTest, ButtonsActOnRowsTicksAndTheChangedMark)
{
    // act performs the step; the other fields are what must hold afterwards, with ticks in the
    // order that tickedPaths() returns them.
    struct Case
    {
        const char *name;
        std::function<void()> act;
        QStringList rows;
        QStringList ticks;
        bool changed;
        int silentChecks;
    };
    const QString docs = path("docs"), notes = path("notes.txt"), made = path("made");
    const Case cases[] = {
        {"Clear answered Yes",
         [&] {
             Answering yes(QMessageBox::Yes);
             panel->cmdclrSource_Click();
             EXPECT_EQ(yes.shown, QStringList{"Clear List|Are you sure you wish to clear the existing file list?"});
         },
         {}, {}, true, 1},
        {"Clear answered No",
         [&] {
             // Answering No leaves rows, ticks and the changed mark alone, yet the silent check is
             // still expected once.
             Answering no(QMessageBox::No);
             panel->cmdclrSource_Click();
             EXPECT_EQ(no.shown.size(), 1);
         },
         {docs, notes}, {docs, notes}, false, 1},
        {"Exclude with a selection",
         [&] {
             // Excluding row 0 must untick docs as well as remove its row, which leaves notes.txt
             // in both results.
             list->setCurrentItem(list->topLevelItem(0));
             panel->cmdExclude_Click();
         },
         {notes}, {notes}, true, 1},
        {"Exclude without a selection",
         [&] {
             // Without a selection the button does nothing at all: not even the silent check runs.
             list->clearSelection();
             panel->cmdExclude_Click();
         },
         {docs, notes}, {docs, notes}, false, 0},
        {"Refresh after folders came and went",
         [&] {
             // The deleted folder keeps its row, now grey, and its place in tickedPaths(), though
             // it has no node any more. The new folder gets a node but neither a row nor a tick.
             ASSERT_TRUE(QDir(docs).removeRecursively());
             ASSERT_TRUE(QDir().mkpath(made));
             panel->cmdRefresh_Click();
             EXPECT_TRUE(greyed(0));
             EXPECT_FALSE(greyed(1));
             EXPECT_TRUE(tree->nodeOf(made).isValid());
             EXPECT_FALSE(tree->nodeOf(docs).isValid());
         },
         {docs, notes}, {docs, notes}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the Refresh case does to the disk, so the cases do not depend on their
        // order: docs is there again and made is gone.
        writeFile(path("docs/a.txt"));
        QDir(made).removeRecursively();
        setSources({docs, notes});
        RunState::ConfigChanged = false;
        silentChecks = 0;
        host.statusTexts.clear();
        // Created after setSources, so it counts signals from the button's work alone. Ticks
        // changed by a button must not be reported as clicks.
        QSignalSpy checks(tree, &FolderView::NodeCheck);

        c.act();
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(tree->tickedPaths(), c.ticks);
        // tickedPaths() can hold paths without a node, as the Refresh case shows, so the tick on
        // the node itself is compared as well.
        EXPECT_EQ(ticked(notes), c.ticks.contains(notes));
        EXPECT_EQ(RunState::ConfigChanged, c.changed);
        EXPECT_EQ(silentChecks, c.silentChecks);
        EXPECT_EQ(checks.count(), 0);
        // Neither a hidden tree nor an override cursor may be left behind when the button's work
        // is done.
        EXPECT_TRUE(tree->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(PanelTest, ClearShowsStatusTextsOnTheMainWindowOnly)
{
    setSources({path("docs")});
    {
        Answering yes(QMessageBox::Yes);
        panel->cmdclrSource_Click();
    }
    EXPECT_EQ(host.statusTexts, (QStringList{"Clearing Selections...", "Ready..."}));

    QWidget wizard;
    wizard.setObjectName(QStringLiteral("frmWizard"));
    // In the wizard's role the panel asks the same question but sends no status texts, and the two
    // actions of its menu have other captions.
    auto *own = new SourcePanel(SourcePanel::Host::Wizard, &wizard);
    host.statusTexts.clear();
    {
        Answering yes(QMessageBox::Yes);
        own->cmdclrSource_Click();
        EXPECT_EQ(yes.shown.size(), 1);
    }
    EXPECT_TRUE(host.statusTexts.isEmpty());
    // One check comes from each clearing, and each panel passes its own window.
    EXPECT_EQ(checkedForms, (QList<QWidget *>{&host, &wizard}));
    EXPECT_EQ(own->findChild<QAction *>("miFLExclude")->text(), QStringLiteral("&Exclude from list"));
    EXPECT_EQ(own->findChild<QAction *>("miFLClear")->text(), QStringLiteral("&Clear List"));
    EXPECT_EQ(panel->findChild<QAction *>("miFLExclude")->text(), QStringLiteral("&Exclude"));
    EXPECT_EQ(panel->findChild<QAction *>("miFLClear")->statusTip(), QStringLiteral("Clear the list"));
}

TEST_F(PanelTest, IncludeSideDecidesWhichFilesTheTreeShows)
{
    // Deleted first, so that a search for the name FileOptions finds the fake page and not the
    // window's own.
    delete host.findChild<OptionPage *>(QStringLiteral("FileOptions"));
    auto *page = new FakeFileOptions(&host);
    page->setObjectName(QStringLiteral("FileOptions"));
    panel->ConnectFileOptions();
    // Connecting a second time must leave the filter working just the same.
    panel->ConnectFileOptions();
    open(root);
    struct Case
    {
        const char *patterns;
        int on;
        bool makefile;
    };
    // The patterns apply when the switch is on and they are not empty; otherwise the filter is
    // "*". The last case needs matching that ignores case, since make* has to let Makefile
    // through.
    const Case cases[] = {{"*.txt", 1, false}, {"*.txt", 0, true}, {"", 1, true}, {"make*|*.txt", 1, true}};
    for (const Case &c : cases) {
        page->IncludeListText = c.patterns;
        page->IncludeList = c.on;
        emit page->IncludeListChanged();
        EXPECT_EQ(tree->FileFilter(), c.on && *c.patterns ? QString(c.patterns) : QStringLiteral("*")) << c.patterns;
        EXPECT_TRUE(tree->nodeOf(path("notes.txt")).isValid()) << c.patterns;
        EXPECT_EQ(tree->nodeOf(path("Makefile")).isValid(), c.makefile) << c.patterns << c.on;
        // Folders are not filtered: docs matches neither *.txt nor make* and must still have its
        // node.
        EXPECT_TRUE(tree->nodeOf(path("docs")).isValid()) << c.patterns;
    }
}

TEST_F(PanelTest, ClickingTheListFollowsItsSelection)
{
    setSources({path("docs/a.txt"), path("notes.txt")});
    auto *exclude = buttonNamed("cmdExclude");
    // Starts with no selected and no current row, so the button's state after the click does not
    // come from an earlier selection.
    list->clearSelection();
    list->setCurrentItem(nullptr);
    // Aims at the empty area under the two rows, near the lower edge of the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 5));
    EXPECT_FALSE(exclude->isEnabled());

    const QRect first = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_TRUE(exclude->isEnabled());
    EXPECT_EQ(readTip(list->toolTip()), path("docs/a.txt"));
    // The click also moves the tree's current node to the path of the clicked row.
    EXPECT_EQ(tree->nodePath(tree->TreeView()->currentIndex()), path("docs/a.txt"));
}

// A source's name that looks like markup is shown in the list's tool tip as it is: no
// words are hidden and nothing becomes a link.
TEST_F(PanelTest, TheListsToolTipShowsASourcesNameAsPlainText)
{
    // Tags, an entity and a link in one name. Taken as markup, its end would read as "bold &
    // link", and the comparison below would fail.
    const QString name = path("<b>bold</b> &amp; <a href=\"x\">link</a>");
    setSources({name});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    EXPECT_EQ(readTip(list->toolTip()), name);
}

// A source that is gone names itself in its row's tip: as it is, whatever its name, and
// says that it is gone also when its name is too long for the list (and the screen).
TEST_F(PanelTest, AMissingSourcesTipShowsItsNameAsPlainText)
{
    // 200 + 4 + 200 letters make 404, with a tag in the middle, so the name is both too long and
    // looks like markup.
    const QString longName = QString(200, u'n') + QStringLiteral("/<i>") + QString(200, u'm');
    for (const QString &name : {QStringLiteral("<b>X<img src=x>"), QStringLiteral("a.txt<!--"),
                                QStringLiteral("<a href=\"http:evil.example\">link"), longName}) {
        SCOPED_TRACE(name.toStdString());
        const QString gone = path(name);
        setSources({gone});
        list->show();
        const ShownLabel tip = shownToolTip(*list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
        // The whole path comes first, and the notice follows on a line of its own.
        EXPECT_EQ(tip.text, gone + "\nThis file or folder cannot be found: it was deleted, or its drive is not connected.");
        EXPECT_FALSE(tip.link);
    }
}

TEST_F(PanelTest, NodeClickExpandsUnlessTheOptionsSayOtherwise)
{
    open(root);
    const QModelIndex docs = tree->nodeOf(path("docs"));
    emit tree->NodeClick(docs);
    EXPECT_TRUE(tree->TreeView()->isExpanded(docs));
    // Collapsed again so that the next click has something to change.
    tree->TreeView()->collapse(docs);

    // The options dialog loaded with the box cleared.
    QWidget options;
    // The options are found by these three object names. The window is never shown; that it exists
    // is enough.
    options.setObjectName(QStringLiteral("frmAppOptions"));
    auto *page = new QWidget(&options);
    page->setObjectName(QStringLiteral("ApplicationOptions"));
    auto *box = new QCheckBox(page);
    box->setObjectName(QStringLiteral("chkAutoExpandCK"));
    // A new check box is unticked, so this click must not expand the folder, whereas without the
    // dialog the same click did.
    emit tree->NodeClick(docs);
    EXPECT_FALSE(tree->TreeView()->isExpanded(docs));
    box->setChecked(true);
    emit tree->NodeClick(docs);
    EXPECT_TRUE(tree->TreeView()->isExpanded(docs));
}

TEST(SetNodes, LeavesTheTemplateEditorAndAnUnboundTreeAlone)
{
    // Each round gives another reason to do nothing: the window's name in the first, a tree
    // without its list in the second.
    for (const char *name : {"frmTemplate", "frmMain"}) {
        QWidget window;
        window.setObjectName(name);
        auto *panel = new SourcePanel(SourcePanel::Host::MainWindow, &window);
        auto *tree = panel->findChild<FolderView *>(QStringLiteral("dirSource"));
        auto *list = panel->findChild<ListView *>(QStringLiteral("lstSource"));
        // Gives SetNodes a path that it could tick, so that an empty tickedPaths() shows it did
        // not act.
        list->addItem(QStringLiteral("/"));
        if (QByteArray(name) == "frmMain")
            tree->setReqListView(nullptr);
        modCommon::SetNodes(&window);
        EXPECT_TRUE(tree->tickedPaths().isEmpty()) << name;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << name;
        EXPECT_FALSE(tree->TreeView()->currentIndex().isValid()) << name;
    }
}

TEST(SetNodes, TicksEveryRowAloneAndShowsTheFirstNode)
{
    QWidget window;
    window.setObjectName(QStringLiteral("frmWizard"));
    auto *panel = new SourcePanel(SourcePanel::Host::Wizard, &window);
    auto *tree = panel->findChild<FolderView *>(QStringLiteral("dirSource"));
    auto *list = panel->findChild<ListView *>(QStringLiteral("lstSource"));
    // With no rows nothing is ticked, but the tree's current node still moves to "/".
    modCommon::SetNodes(&window);
    EXPECT_TRUE(tree->tickedPaths().isEmpty());
    EXPECT_EQ(tree->nodePath(tree->TreeView()->currentIndex()), QStringLiteral("/"));

    // A path that does not exist is ticked all the same, and /etc/hostname keeps its own entry
    // although /etc above it is ticked.
    for (const char *source : {"/etc", "/no/such/place", "/etc/hostname"})
        list->addItem(QString::fromLatin1(source));
    // Selects a row beforehand, so that the count of 0 below shows that SetNodes clears the
    // selection.
    list->setCurrentItem(list->topLevelItem(1));
    modCommon::SetNodes(&window);
    EXPECT_EQ(tree->tickedPaths(), (QStringList{"/etc", "/no/such/place", "/etc/hostname"}));
    EXPECT_EQ(list->selectedCount(), 0);
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_EQ(tree->nodePath(tree->TreeView()->currentIndex()), QStringLiteral("/"));
}

} // namespace

#include "sourcepanel_test.moc"
#include "tests/testmain/testscheduleshare.h"
