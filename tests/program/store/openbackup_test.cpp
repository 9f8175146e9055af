/*
 * Tests what opening and closing a configuration does to the window, the run state and the files
 * on disk. The fixture saves configurations A, B and C; a test then selects a row, sets the
 * RunState flags, and calls OpenBackup or CloseBackup while an Answering object replies to any
 * question. The outcome is read from the open file's path, the page values, the calls the window
 * recorded and the bytes of the files. RunState, the open path and the configuration check are
 * global, so they are reset around the tests.
 */
#include "platform/controls/folderview.h"
#include "platform/system/apppath.h"
#include "program/store/modprofile.h"
#include "program/store/openbackup.h"
#include "program/store/runstate.h"
#include "program/ui/changemarking.h"
#include "tests/program/store/confighost.h"
#include "tests/testmain/testscheduleshare.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The main window as opening and closing see it: the store's controls and pages, three
// configurations in its list and a real folder tree bound to its source list.
class MainStandIn : public ConfigHost
{
public:
    MainStandIn() : ConfigHost(QStringLiteral("frmMain"))
    {
        // The base class's own dirSource gives up its object name, so that a lookup by that name
        // finds the real folder tree instead.
        dirSource->setObjectName(QStringLiteral("treeStub"));
        tree = new FolderView(this);
        tree->setObjectName(QStringLiteral("dirSource"));
        tree->setReqListView(lstSource);
        for (const char *name : {"A", "B", "C"})
            addConfiguration(QLatin1String(name), QStringLiteral("OK"));
    }
    // Rows count from 1, as selected() reports them, where 0 means that no row is selected.
    void select(int row)
    {
        lvConfig->clearSelection();
        lvConfig->topLevelItem(row - 1)->setSelected(true);
    }
    int selected() const
    {
        const auto rows = lvConfig->selectedItems();
        return rows.isEmpty() ? 0 : lvConfig->indexOfTopLevelItem(rows.first()) + 1;
    }
    QString alpha() const { return page(QStringLiteral("GeneralOptions")).values.value(QStringLiteral("Alpha")); }
    // Sets both halves of an edit by hand: the mark that leads to the question, and a value that
    // shows whether the edit was kept, saved or dropped.
    void edit()
    {
        page(QStringLiteral("GeneralOptions")).values[QStringLiteral("Alpha")] = QStringLiteral("edited");
        RunState::ConfigChanged = true;
    }
    FolderView *tree;
};

QString configuration(const QString &name)
{
    return AppPath::programFolder() + "/Configurations/" + name + ".ZVB";
}

QByteArray bytes(const QString &name)
{
    QFile file(configuration(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OpenCloseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestScheduleShare::setScheduleStore({[](const QString &, bool) {}, [](IniFile &, QWidget *) {}});
        QDir().mkpath(AppPath::programFolder() + "/Configurations");
        // Each configuration's pages carry its own name; its sources differ.
        Answering create(QMessageBox::Yes);
        // The name runs through the contents: A holds /srv/A/one and /srv/A/two and has Alpha set
        // to A, so a mix-up between configurations shows.
        for (const char *name : {"A", "B", "C"}) {
            main.fill();
            main.setSources({QStringLiteral("/srv/%1/one").arg(name), QStringLiteral("/srv/%1/two").arg(name)});
            main.page(QStringLiteral("GeneralOptions")).values[QStringLiteral("Alpha")] = QLatin1String(name);
            ASSERT_TRUE(modProfile::SaveChanges(&main, configuration(name), false));
        }
        resetState();
    }
    void TearDown() override
    {
        resetState();
        // The check is global, so a failing one set by a test would otherwise still be in force
        // for the next.
        modCommon::setConfigurationCheck({});
        TestScheduleShare::setScheduleStore({});
        QDir(AppPath::programFolder() + "/Configurations").removeRecursively();
    }
    static void resetState()
    {
        RunState::ConfigChanged = RunState::EditingBackup = RunState::InQuickBackup = false;
        RunState::InScheduled = RunState::InPreview = RunState::bBakNow = RunState::IsCollapsed = false;
        RunState::LastConfig = 0;
        modProfile::ZVBFile.clear();
    }
    // Opens row A for editing and changes it, then selects row B without its handler.
    void editAThenSelectB()
    {
        main.select(1);
        ASSERT_TRUE(modFunctions::OpenBackup());
        RunState::LastConfig = 1;
        // The edit has to follow the opening, which reloads the pages and clears the mark.
        // Selecting B last leaves A open while B is the selected row, the mismatch these tests are
        // about.
        main.edit();
        main.select(2);
    }

    MainStandIn main;
};

TEST_F(OpenCloseTest, OpeningLoadsTheRowTicksItsSourcesAndShowsTheEditingState)
{
    main.select(3);
    ASSERT_TRUE(modFunctions::OpenBackup());
    EXPECT_EQ(modProfile::ZVBFile, configuration("C"));
    EXPECT_EQ(main.alpha(), "C");
    EXPECT_EQ(main.tree->tickedPaths(), QStringList({"/srv/C/one", "/srv/C/two"}));
    EXPECT_EQ(main.sources(), QStringList({"/srv/C/one", "/srv/C/two"}));
    EXPECT_TRUE(RunState::EditingBackup);
    // Loading fills the controls and ticks the tree, and none of that may count as a change by the
    // user.
    EXPECT_FALSE(RunState::ConfigChanged);
    EXPECT_FALSE(RunState::OverrideChanged);
    EXPECT_TRUE(main.calls.contains("BuildSummary"));
    EXPECT_TRUE(main.calls.contains("ShowEditingTabs"));
    EXPECT_FALSE(main.calls.contains("DoCollapse"));
    EXPECT_TRUE(main.collapseVisible);
    EXPECT_TRUE(main.discardVisible);
    EXPECT_TRUE(main.statusTexts.contains("Setting Field Tree..."));

    // Another configuration's ticks do not survive the next opening.
    main.select(1);
    RunState::IsCollapsed = true;
    ASSERT_TRUE(modFunctions::OpenBackup());
    EXPECT_EQ(main.tree->tickedPaths(), QStringList({"/srv/A/one", "/srv/A/two"}));
    EXPECT_TRUE(main.calls.contains("DoCollapse"));
}

TEST_F(OpenCloseTest, NothingOpensWithoutASelectedRow)
{
    main.lvConfig->clearSelection();
    EXPECT_FALSE(modFunctions::OpenBackup());
    EXPECT_TRUE(modProfile::ZVBFile.isEmpty());
    EXPECT_FALSE(RunState::EditingBackup);
}

TEST_F(OpenCloseTest, UnsavedEditsAreSettledAgainstTheOpenConfigurationsOwnFile)
{
    // The three blocks build on each other: Cancel leaves A open and edited with B selected, and
    // No starts from exactly that state. The last block opens A afresh.
    const QByteArray a = bytes("A"), b = bytes("B");
    {
        // Cancel keeps the open configuration with its edits and opens nothing.
        editAThenSelectB();
        Answering cancel(QMessageBox::Cancel);
        EXPECT_FALSE(modFunctions::OpenBackup());
        EXPECT_EQ(cancel.shown, QStringList("Do you wish to save changes to " + configuration("A") + "?"));
        EXPECT_EQ(modProfile::ZVBFile, configuration("A"));
        EXPECT_EQ(main.alpha(), "edited");
        EXPECT_TRUE(RunState::EditingBackup);
        EXPECT_TRUE(RunState::ConfigChanged);
        EXPECT_EQ(bytes("A"), a);
        EXPECT_EQ(bytes("B"), b);
    }
    {
        // No drops the edits and opens B.
        Answering no(QMessageBox::No);
        EXPECT_TRUE(modFunctions::OpenBackup());
        EXPECT_EQ(modProfile::ZVBFile, configuration("B"));
        EXPECT_EQ(main.alpha(), "B");
        EXPECT_FALSE(RunState::ConfigChanged);
        EXPECT_EQ(bytes("A"), a);
        EXPECT_EQ(bytes("B"), b);
    }
    {
        // Yes saves A's edits into A and leaves B byte for byte as it was.
        editAThenSelectB();
        Answering yes(QMessageBox::Yes);
        EXPECT_TRUE(modFunctions::OpenBackup());
        // The question names A, the configuration that is open, not B, the one selected.
        EXPECT_EQ(yes.shown, QStringList("Do you wish to save changes to " + configuration("A") + "?"));
        EXPECT_EQ(bytes("B"), b);
        EXPECT_NE(bytes("A"), a);
        EXPECT_EQ(modProfile::GetProfileString("GeneralOptions", "Alpha", configuration("A")), "edited");
        EXPECT_EQ(modProfile::ZVBFile, configuration("B"));
        EXPECT_EQ(main.alpha(), "B");
    }
}

TEST_F(OpenCloseTest, AFailedCheckOrAStrayChangeMarkIsHandledWithoutLosingAnything)
{
    const QByteArray a = bytes("A");
    editAThenSelectB();
    // A check returns true to report a failure. This one fails only when asked to show its
    // message, as it is when the edits are about to be saved.
    modCommon::setConfigurationCheck([](QWidget *, bool showMessage, bool) { return showMessage; });
    {
        Answering yes(QMessageBox::Yes);
        EXPECT_FALSE(modFunctions::OpenBackup());
    }
    EXPECT_EQ(modProfile::ZVBFile, configuration("A"));
    EXPECT_EQ(main.alpha(), "edited");
    EXPECT_EQ(bytes("A"), a);

    // A change mark with nothing open (a template editor left with Cancel) asks nothing.
    RunState::EditingBackup = false;
    // The answer is Yes so that a question asked by mistake would try to save. The failing check
    // is still set and must not stop this opening.
    Answering none(QMessageBox::Yes);
    EXPECT_TRUE(modFunctions::OpenBackup());
    EXPECT_TRUE(none.shown.isEmpty());
    EXPECT_EQ(main.alpha(), "B");
    EXPECT_EQ(bytes("A"), a);
}

TEST_F(OpenCloseTest, ScheduledAndQuickBackupOpenings)
{
    // A scheduled run loads and checks without entering the editing state.
    main.select(2);
    RunState::InScheduled = true;
    ASSERT_TRUE(modFunctions::OpenBackup());
    EXPECT_EQ(main.alpha(), "B");
    EXPECT_FALSE(RunState::EditingBackup);
    EXPECT_FALSE(main.calls.contains("ShowEditingTabs"));
    EXPECT_FALSE(main.discardVisible);
    EXPECT_TRUE(main.collapseVisible);
    // The flag has to drop before the next part, because a scheduled opening does not enter the
    // editing state that the question depends on.
    RunState::InScheduled = false;

    // A quick backup that the user cancels is called off; the edits stay.
    editAThenSelectB();
    RunState::InQuickBackup = true;
    Answering cancel(QMessageBox::Cancel);
    EXPECT_FALSE(modFunctions::OpenBackup());
    // Cancelling also lowers the quick backup flag, so the run does not stay pending.
    EXPECT_FALSE(RunState::InQuickBackup);
    EXPECT_EQ(main.alpha(), "edited");
}

TEST_F(OpenCloseTest, ClosingCases)
{
    struct Case
    {
        const char *name;
        bool changed;
        QMessageBox::StandardButton answer; // NoButton: no question expected
        bool checkFails;
        // Points at the RunState flag to raise for the case, or at a local dummy, so the loop can
        // write through it without a test for null.
        bool *flag;
        qint16 lastConfig;
        // The expected result of CloseBackup: true means the configuration stays open.
        bool stayOpen;
        // Each case starts with row 2 selected, so 1 means the selection went back to LastConfig
        // and 2 that it was left alone.
        int selectedRow;
        const char *zvb;
        bool editing;
        bool changedAfter;
        const char *display;
        bool aSaved;
    };
    bool none = false;
    // Yes saves A and returns to row 1, while No keeps row 2 and makes B the current file. A
    // failed check stays open on row 2, and Cancel stays open but returns to row 1. During a run,
    // preview or scheduled run the changes are dropped without a question or a save. With
    // LastConfig at 0 there is no row to return to, so the selection stays and SetNoIni is the
    // display.
    const Case cases[] = {
        {"unchanged", false, QMessageBox::NoButton, false, &none, 1, false, 1, "A", false, false, "ShowJustSummary", false},
        {"yes", true, QMessageBox::Yes, false, &none, 1, false, 1, "A", false, false, "ShowJustSummary", true},
        {"yes failing", true, QMessageBox::Yes, true, &none, 1, true, 2, "A", true, true, "", false},
        {"no", true, QMessageBox::No, false, &none, 1, false, 2, "B", false, false, "ShowJustSummary", false},
        {"cancel", true, QMessageBox::Cancel, false, &none, 1, true, 1, "A", true, true, "", false},
        {"run", true, QMessageBox::NoButton, false, &RunState::bBakNow, 1, false, 1, "A", false, false, "ShowJustSummary", false},
        {"preview", true, QMessageBox::NoButton, false, &RunState::InPreview, 1, false, 1, "A", false, false, "ShowJustSummary", false},
        {"scheduled", true, QMessageBox::NoButton, false, &RunState::InScheduled, 1, false, 1, "A", false, false, "HideTabs", false},
        {"no row", false, QMessageBox::NoButton, false, &none, 0, false, 2, "A", false, false, "SetNoIni", false},
    };
    const QByteArray a = bytes("A"), b = bytes("B"), c = bytes("C");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        resetState();
        modCommon::setConfigurationCheck({});
        editAThenSelectB();
        // These are set after the helper, which itself sets the mark and LastConfig. In the
        // unchanged case the page still holds the edited value, but without the mark it must not
        // be saved.
        RunState::ConfigChanged = test.changed;
        RunState::LastConfig = test.lastConfig;
        RunState::IsCollapsed = true;
        *test.flag = true;
        if (test.checkFails)
            modCommon::setConfigurationCheck([](QWidget *, bool showMessage, bool) { return showMessage; });
        // Opening A recorded calls of its own; only those made by closing are to be counted.
        main.calls.clear();
        // Both start as true so that closing can be seen to turn them off.
        main.discardVisible = main.saveEnabled = true;
        // QFile::copy does not overwrite, so an older copy has to be removed first; the same holds
        // when A is put back below.
        QFile::remove(configuration("A") + ".saved");
        QFile::copy(configuration("A"), configuration("A") + ".saved");
        // Where no question is expected the reply is Yes, so a stray one would also try to save A
        // rather than only raise the count.
        Answering answer(test.answer == QMessageBox::NoButton ? QMessageBox::Yes : test.answer);

        EXPECT_EQ(modFunctions::CloseBackup(), test.stayOpen);
        EXPECT_EQ(answer.shown.size(), test.answer == QMessageBox::NoButton ? 0 : 1);
        EXPECT_EQ(main.selected(), test.selectedRow);
        EXPECT_EQ(modProfile::ZVBFile, configuration(test.zvb));
        EXPECT_EQ(RunState::EditingBackup, test.editing);
        EXPECT_EQ(RunState::ConfigChanged, test.changedAfter);
        // Other recorded calls are left out. Joining the rest means that a second display call, or
        // a wrong one, fails the comparison too.
        const QStringList displays = {"ShowJustSummary", "HideTabs", "SetNoIni"};
        QStringList shown;
        for (const QString &call : main.calls)
            if (displays.contains(call))
                shown << call;
        EXPECT_EQ(shown.join(' '), test.display);
        EXPECT_EQ(main.discardVisible, test.stayOpen);
        EXPECT_EQ(main.saveEnabled, test.stayOpen);
        EXPECT_EQ(bytes("A") != a, test.aSaved);
        EXPECT_EQ(bytes("B"), b);
        EXPECT_EQ(bytes("C"), c);
        *test.flag = false;
        // Put A back for the next case.
        QFile::remove(configuration("A"));
        QFile::copy(configuration("A") + ".saved", configuration("A"));
    }
    QFile::remove(configuration("A") + ".saved");
}

} // namespace
