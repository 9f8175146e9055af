#include "listbox/mllistbox.h"
#include "platform/clock/clock.h"
#include "platform/controls/commandframe.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/ole/fontmapper.h"
#include "platform/profile/inifile.h"
#include "platform/system/apppath.h"
#include "platform/ole/olecolor.h"
#include "platform/ole/olefont.h"
#include "platform/system/regionalformat.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/mainwindow/modsummary.h"
#include "program/store/configurationpasswords.h"
#include "program/store/modprofile.h"
#include "program/store/openbackup.h"
#include "program/store/programwindows.h"
#include "program/schedule/configurationlist.h"
#include "program/schedule/schedulertick.h"
#include "program/store/runstate.h"
#include "program/ui/designplace.h"
#include "program/ui/listview.h"
#include "program/ui/listviewheader.h"
#include "program/ui/owndirection.h"
#include "program/ui/sharedhelpers.h"
#include "program/viewers/frmresults.h"
#include "tests/testmain/darkpalette.h"
#include "tests/testmain/listrows.h"
#include "tests/testmain/memorykeyring.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testclock.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/drawntext.h"
#include "tests/testmain/testkeyring.h"
#include "tests/testmain/testscheduleshare.h"

#include <QAction>
#include <QDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Keys = std::vector<std::tuple<const char *, const char *, const char *>>;

class SummaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings("Pendrel", "Pendrel").clear();
        TestScheduleShare::setScheduleStore({[](const QString &, bool) {}, [](IniFile &, QWidget *) {}});
        ProgramWindows::setLoader("frmAppOptions", [] { return new QDialog; });
        // Nothing shown or listed yet, whatever an earlier test left.
        RunState::LastConfig = 0;
        modProfile::ZVBFile.clear();
        QDir(AppPath::programFolder() + "/Configurations").removeRecursively();
        QDir().mkpath(AppPath::programFolder() + "/Configurations");
        window = new frmMain;
        window->Form_Load(QString());
    }
    void TearDown() override
    {
        RunState::bBakNow = false;
        RunState::EditingBackup = false;
        RunState::ConfigChanged = false;
        RunState::LastConfig = 0;
        RunState::OKToExit = true;
        delete window;
        RunState::OKToExit = false;
        modProfile::ZVBFile.clear();
        TestScheduleShare::setScheduleStore({});
        ProgramWindows::unload(ProgramWindows::find("frmAppOptions"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramWindows::setLoader("frmAppOptions", {});
        TestDialogRunner::setHandler({});
        QDir(AppPath::programFolder() + "/Configurations").removeRecursively();
    }

    // Writes a configuration and lists it as a row of the configuration list.
    QString addConfiguration(const QString &name, const Keys &keys, const QString &status = "OK")
    {
        IniFile file;
        file.setValue("Backup", "Status", status);
        for (const auto &[section, key, value] : keys)
            file.setValue(section, key, value);
        const QString path = modFunctions::ConfigurationPath(name);
        EXPECT_TRUE(file.save(path));
        auto *row = new QTreeWidgetItem(window->lvConfig, {name, status});
        Q_UNUSED(row);
        return path;
    }
    void select(int row)
    {
        window->lvConfig->clearSelection();
        window->lvConfig->setCurrentItem(window->lvConfig->topLevelItem(row));
        window->lvConfig->topLevelItem(row)->setSelected(true);
    }
    QStringList items() const
    {
        QStringList texts;
        for (int i = 0; i < window->dunmarSummary->ListCount(); ++i)
            texts << window->dunmarSummary->List(short(i));
        return texts;
    }
    bool enabled(const char *key) const { return window->DSXP->Commands(key)->isEnabled(); }

    QPointer<frmMain> window;
};

// Configurations as the store writes them, with their summary items after the name line
// and those items' picture keys ("" for none).
struct Case
{
    const char *name;
    Keys keys;
    QStringList expected; // items after the name line
    QStringList pictures; // of those items, "" for none
};

std::vector<Case> summaryCases()
{
    const QString fixedZip = "The Zip Options are defined to Use compression factor Maximum";
    return {
        {"Gap",
         {{"Entries", "1", "/a"}, {"Entries", "2", "/b"}, {"Entries", "4", "/d"}, {"When", "OptManual", "True"},
          {"ZipOptions", "CompLevel", "1"}},
         {" 2 Files and/or folders to be backed up", "No Target Folder Selected", "The backup will be run manually",
          "The Zip Options are defined to Use compression factor Normal"},
         {"From16", "To16Cross", "When16", "Zip16"}},
        {"NoSources",
         {{"Entries", "2", "/b"}, {"When", "OptManual", "True"}, {"Backup", "NotBefore", "1"}},
         {"No files currently selected for backup", "No Target Folder Selected", "The backup will be run manually",
          fixedZip},
         {"From16Cross", "To16Cross", "When16", "Zip16"}},
        {"CustomOr",
         {{"Entries", "1", "/a"}, {"Destination", "BaseDir", "/tmp"}, {"Destination", "CustomDir", "1"},
          {"Destination", "Or", "True"}, {"Destination", "CustomName", "Weekly"}, {"When", "OptManual", "True"}},
         {" 1 File and/or folders to be backed up", "Target Folder = /tmp(Using dated directories) - is ",
          "The backup will be run manually", fixedZip},
         {"From16", "To16", "When16", "Zip16"}},
        {"CustomAnd",
         {{"Entries", "1", "/a"}, {"Destination", "BaseDir", "/tmp"}, {"Destination", "CustomDir", "1"},
          {"Destination", "Or", "False"}, {"Destination", "And", "True"}, {"Destination", "DatedDirectories", "1"},
          {"Destination", "CustomName", "Weekly"}, {"When", "OptManual", "True"}},
         {" 1 File and/or folders to be backed up",
          "Target Folder = /tmp (Custom Directory - Weekly with dated directories) - is ",
          "The backup will be run manually", fixedZip},
         {"From16", "To16", "When16", "Zip16"}},
        {"CustomNeither",
         {{"Entries", "1", "/a"}, {"Destination", "BaseDir", "/tmp"}, {"Destination", "CustomDir", "1"},
          {"Destination", "DatedDirectories", "1"}, {"Destination", "CustomName", "W"}, {"When", "OptManual", "True"}},
         {" 1 File and/or folders to be backed up", "Target Folder = /tmp (Custom Directory - W) - is ",
          "The backup will be run manually", fixedZip},
         {"From16", "To16", "When16", "Zip16"}},
        {"EveryRequired",
         {{"Entries", "1", "/a"}, {"When", "OptManual", "False"}, {"When", "Every", "3"}, {"When", "EveryUnit", "2"},
          {"Backup", "NotBefore", "1"},
          {"Backup", "NotBeforeDate", "2024-05-01"}, {"When", "Required", "1"},
          {"GeneralOptions", "CommentCK", "1"}, {"GeneralOptions", "CommentText", "Docs||and notes"}},
         {"Docs\r\nand notes", " 1 File and/or folders to be backed up", "No Target Folder Selected",
          "The backup will run every 3 Days(Not Before 2024-05-01)",
          "This backup is required (If last backup is missed, will schedule to run (using predefined delay) after "
          "application startup)",
          "The General options are define to use a comment (Docs\r\nand notes)", fixedZip},
         {"ViewSource", "From16", "To16Cross", "When16", "", "Iomega", "Zip16"}},
        {"UnitOutside",
         {{"When", "OptManual", "False"}, {"When", "Every", "3"}, {"When", "EveryUnit", "9"}},
         {"No files currently selected for backup", "No Target Folder Selected", "The backup will run every 3 ",
          fixedZip},
         {"From16Cross", "To16Cross", "When16", "Zip16"}},
        {"Options",
         {{"When", "OptManual", "True"}, {"GeneralOptions", "ProcessSubFolders", "1"},
          {"GeneralOptions", "EncryptCode", "1"}, {"GeneralOptions", "EncryptCodeText", "s3cret"},
          {"GeneralOptions", "UseLog", "1"}, {"GeneralOptions", "PostRun", "Shutdown"},
          {"ZipOptions", "SfxBinaryModule", "x"}, {"ZipOptions", "Splitting", "1"}, {"ZipOptions", "SplitSize", "700"},
          {"SpanningOptions", "spanalways", "True"}, {"SpanningOptions", "ExtraUnicode", "1"},
          {"FileOptions", "IncludeVolumeName", "1"}, {"FileOptions", "IncludeList", "1"},
          {"FilterOptions", "MinSizeToProcess", "0"}, {"FilterOptions", "RequiredAtt2", "True"},
          {"FilterOptions", "RequiredAtt5", "True"}},
         {"No files currently selected for backup", "No Target Folder Selected", "The backup will be run manually",
          "The General options are define to include subfolders, write to log file (), use a password",
          "THIS BACKUP HAS A POST RUN OPTION OF Shutdown",
          "The File Options are defined to include volume name in path, store paths as relative, use include only "
          "list (Not Defined)",
          "The Zip Options are defined to Create a self-extracting executable, Use compression factor Maximum, split "
          "file into pieces of 700 kilobytes",
          "The Spanning Options are defined to Always span media, Store Unicode filenames",
          "The Filter Options are defined to Files larger than 0Kb, Use selected file attributes to include files"},
         {"From16Cross", "To16Cross", "When16", "Iomega", "Shutdown", "BackupUPS", "Zip16", "Zip disks", "Filter16"}},
        {"Tolerant",
         {{"When", "OptManual", "True"}, {"Destination", "BaseDir", "/tmp"}, {"Destination", "CustomDir", "abc"},
          {"GeneralOptions", "PostRun", "0"}, {"ZipOptions", "Splitting", "1"}, {"ZipOptions", "SplitSize", "0"},
          {"ZipOptions", "CompLevel", "x"}, {"SpanningOptions", "SpanNever", "true"}},
         {"No files currently selected for backup", "Target Folder = /tmp - is ", "The backup will be run manually",
          "The Zip Options are defined to Use compression factor Maximum, split file into pieces of (Not Defined)"},
         {"From16Cross", "To16", "When16", "Zip16"}},
    };
}

TEST_F(SummaryTest, FileModeItemsAndPictures)
{
    const std::vector<Case> cases = summaryCases();
    for (const Case &test : cases) {
        const QString path = addConfiguration(test.name, test.keys, "Failed");
        select(window->lvConfig->topLevelItemCount() - 1);
        modSummary::BuildSummary(window, path);
        QStringList got = items();
        ASSERT_FALSE(got.isEmpty());
        EXPECT_EQ(got.takeFirst(), QString("Configuration %1  () - Current Status \"Failed\"").arg(test.name));
        ASSERT_EQ(got.size(), test.expected.size()) << test.name << " " << got.join(" | ").toStdString();
        for (int i = 0; i < got.size(); ++i) {
            // The drive's description follows " - is ".
            if (test.expected[i].endsWith(" - is "))
                EXPECT_TRUE(got[i].startsWith(test.expected[i])) << test.name << got[i].toStdString();
            else
                EXPECT_EQ(got[i], test.expected[i]) << test.name;
            EXPECT_FALSE(got[i].contains("s3cret"));
            const OlePicture picture = window->dunmarSummary->Picture(i + 1);
            if (QString(test.pictures[i]).isEmpty())
                EXPECT_TRUE(picture.isNull()) << test.name << i;
            else
                EXPECT_EQ(picture.image(), modFunctions::GetPicture(test.pictures[i]).image()) << test.name << i;
        }
    }
}

// The summary of a configuration loaded into a freshly started window's panels and pages
// reads as the one of its file, but for a log file name not given ("(Not Defined)") and a
// date the file holds in another form than the window shows. Hand-edited values out of
// range ("UnitOutside": the panel's unit list always holds a unit; "Tolerant") are read
// by the pages in their own way and are left out.
TEST_F(SummaryTest, WindowModeMatchesFileMode)
{
    TestScheduleShare::setScheduleStore({});
    const QString notBefore = RegionalFormat::generalDate(QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    for (const Case &test : summaryCases()) {
        if (QString(test.name) == "UnitOutside" || QString(test.name) == "Tolerant")
            continue;
        delete window;
        window = new frmMain;
        window->Form_Load(QString());
        const QString path = addConfiguration(test.name, test.keys, "Failed");
        select(0);
        modSummary::BuildSummary(window, path);
        QStringList expected = items();
        expected.replaceInStrings("write to log file ()", "write to log file (Not Defined)");
        expected.replaceInStrings("(Not Before 2024-05-01)", "(Not Before " + notBefore + ")");
        modProfile::Initialize(window, path, false, false);
        modSummary::BuildSummary(window, QString());
        const QStringList got = items();
        ASSERT_EQ(got.size(), expected.size()) << test.name << got.join(" | ").toStdString();
        for (int i = 1; i < got.size(); ++i) {
            // The free space may move between the two readings.
            EXPECT_EQ(got[i].section(", Free Space", 0, 0).toStdString(),
                      expected[i].section(", Free Space", 0, 0).toStdString())
                << test.name;
            EXPECT_FALSE(got[i].contains("s3cret"));
            EXPECT_EQ(window->dunmarSummary->Picture(i).image(), modFunctions::GetPicture(test.pictures[i - 1]).image())
                << test.name << " " << i;
        }
    }
}

TEST_F(SummaryTest, ClickingRowsShowsSummariesAndSetsCommands)
{
    addConfiguration("One", {{"When", "OptManual", "True"}, {"GeneralOptions", "LogFileName", "/nonexistent/log"}});
    // In this binary's own folder: another run of the tests beside this one (another
    // worktree, another order) makes and removes the same name in the shared one.
    const QString archive = TestEnvironment::root() + "/pendrel-summary-archive.zip";
    QFile(archive).open(QIODevice::WriteOnly);
    const QByteArray temp = TestEnvironment::root().toUtf8();
    addConfiguration("Two", {{"When", "OptManual", "True"},
                             {"Destination", "Destination", temp.constData()},
                             {"Destination", "FileName", "pendrel-summary-archive.zip"}});
    modMainDisplayFunctions::SetNoIni();
    EXPECT_FALSE(enabled("miFDelete"));
    EXPECT_FALSE(enabled("miFSave"));
    EXPECT_FALSE(window->SSTab1->isVisible());

    select(0);
    window->lvConfig_ItemClick();
    EXPECT_EQ(RunState::LastConfig, 1);
    EXPECT_EQ(modProfile::ZVBFile, modFunctions::ConfigurationPath("One"));
    EXPECT_EQ(window->windowTitle(), "Pendrel - One");
    EXPECT_TRUE(items().first().startsWith("Configuration One  ("));
    EXPECT_TRUE(window->SSTab1->isTabVisible(0));
    for (int tab = 1; tab < window->SSTab1->count(); ++tab)
        EXPECT_FALSE(window->SSTab1->isTabVisible(tab)) << tab;
    EXPECT_TRUE(enabled("miFDelete"));
    EXPECT_TRUE(enabled("miNCloneConfiguration"));
    EXPECT_FALSE(enabled("miLBackup"));
    EXPECT_FALSE(enabled("miRShowFiles"));
    EXPECT_FALSE(enabled("miFSave"));
    EXPECT_FALSE(enabled("miBStop"));

    select(1);
    window->lvConfig_ItemClick();
    EXPECT_EQ(RunState::LastConfig, 2);
    EXPECT_TRUE(enabled("miRShowFiles"));

    // SetNoIni with no selected row greys the clone command too: nothing to clone.
    window->lvConfig->clearSelection();
    modMainDisplayFunctions::SetNoIni();
    EXPECT_TRUE(modProfile::ZVBFile.isEmpty());
    EXPECT_FALSE(enabled("miFProperties"));
    EXPECT_FALSE(enabled("miNCloneConfiguration"));
    EXPECT_FALSE(window->SSTab1->isVisible());
    QFile::remove(archive);

    // During a run a click selects the running configuration again.
    RunState::bBakNow = true;
    select(0);
    window->lvConfig_ItemClick();
    EXPECT_EQ(window->lvConfig->currentItem(), window->lvConfig->topLevelItem(1));
    window->lvConfig_GotFocus();
    EXPECT_FALSE(enabled("miFDelete"));
}

TEST_F(SummaryTest, ColumnClicksSwitchOrderAndLeaveOneArrow)
{
    addConfiguration("b", {});
    addConfiguration("a", {});
    addConfiguration("c", {});
    ListViewHeader *header = window->lvConfig->headerControl();
    const auto arrows = [&] {
        int count = 0;
        for (int column = 0; column < window->lvConfig->columnCount(); ++column)
            count += (header->itemFormat(column) & ListViewHeader::HDF_IMAGE) != 0;
        return count;
    };
    const auto names = [&] {
        QStringList texts;
        for (int row = 0; row < window->lvConfig->topLevelItemCount(); ++row)
            texts << window->lvConfig->topLevelItem(row)->text(0);
        return texts;
    };
    window->lvConfig_ColumnClick(0);
    EXPECT_EQ(names(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(arrows(), 1);
    window->lvConfig_ColumnClick(1);
    EXPECT_EQ(window->lvConfig->sortKey(), 1);
    EXPECT_EQ(window->lvConfig->sortOrder(), ListView::lvwDescending);
    EXPECT_EQ(arrows(), 1);
    window->lvConfig_ColumnClick(0);
    EXPECT_EQ(names(), QStringList({"a", "b", "c"}));
    window->lvConfig_ColumnClick(0);
    EXPECT_EQ(names(), QStringList({"c", "b", "a"}));
    EXPECT_EQ(arrows(), 1);
}

TEST_F(SummaryTest, DeleteAsksAndRemovesFileAndRow)
{
    const QString path = addConfiguration("Gone", {});
    select(0);
    QStringList asked;
    int answer = QMessageBox::No;
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        asked << static_cast<QMessageBox &>(dialog).text();
        return answer;
    });
    window->DoConfigDelete();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Are you sure you wish to delete configuration Gone?\r\n\r\n(This action will PERMANENTLY "
                        "remove the configuration!)");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(window->lvConfig->topLevelItemCount(), 1);

    // During a run nothing is deleted, nor asked.
    RunState::bBakNow = true;
    window->DoConfigDelete();
    EXPECT_EQ(asked.size(), 1);
    RunState::bBakNow = false;

    // Deleting the configuration open for editing leaves the editing state; its
    // password leaves the keyring, another configuration's stays.
    auto keyring = std::make_unique<MemoryKeyring>();
    MemoryKeyring &kept = *keyring;
    kept.entries = {{ConfigurationPasswords::key(path), "pw"}, {"/elsewhere/Other.ZVB", "other"}};
    TestKeyring::install(std::move(keyring));
    modProfile::ZVBFile = path;
    RunState::EditingBackup = true;
    RunState::LastConfig = 1;
    answer = QMessageBox::Yes;
    window->DoConfigDelete();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(window->lvConfig->topLevelItemCount(), 0);
    EXPECT_FALSE(RunState::EditingBackup);
    EXPECT_EQ(RunState::LastConfig, 0);
    EXPECT_TRUE(modProfile::ZVBFile.isEmpty());
    EXPECT_EQ(kept.entries.keys(), QStringList{"/elsewhere/Other.ZVB"});
    TestKeyring::install(nullptr);

    // A file that is already gone is reported; the program goes on.
    addConfiguration("Missing", {});
    QFile::remove(modFunctions::ConfigurationPath("Missing"));
    select(0);
    asked.clear();
    window->DoConfigDelete();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains("could not be deleted"));
}

TEST_F(SummaryTest, SummaryDoubleClickGoesToTheMissingValue)
{
    addConfiguration("Empty", {});
    select(0);
    window->lvConfig_ItemClick();
    window->ShowEditingTabs();
    window->dunmarSummary->setListIndex(-1);
    window->SSTab1->setCurrentIndex(0);
    window->dunmarSummary_DblClick();
    EXPECT_EQ(window->SSTab1->currentIndex(), 0);
    for (const auto &[line, tab] : {std::pair{1, 1}, {2, 2}, {0, 2}}) {
        window->dunmarSummary->setListIndex(line);
        window->dunmarSummary_DblClick();
        EXPECT_EQ(window->SSTab1->currentIndex(), tab) << line;
    }
}

// On a mirrored desktop the summary's sentences read in their own direction (the status
// inside its quotation marks), and a double click still leads to the missing value.
TEST_F(SummaryTest, AMirroredSummaryKeepsEachLinesOwnOrder)
{
    window->setLayoutDirection(Qt::RightToLeft);
    addConfiguration("Docs", {{"Entries", "1", "/home/user/src"}});
    select(0);
    window->lvConfig_ItemClick();
    ASSERT_GE(window->dunmarSummary->ListCount(), 3);
    // The name line drawn in the mirrored list's direction shows as the same line drawn
    // left to right (not "\"Current Status \"OK"); the sources line keeps its text.
    EXPECT_EQ(modSummary::ItemText(*window->dunmarSummary, 1), " 1 File and/or folders to be backed up");
    for (int item : {0}) {
        const QString shown = window->dunmarSummary->List(short(item));
        const QString text = modSummary::ItemText(*window->dunmarSummary, item);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(text, OwnDirection::plain(shown));
        const QImage readable = DrawnText::ink(DrawnText::line(text, Qt::LeftToRight));
        EXPECT_TRUE(DrawnText::same(DrawnText::ink(DrawnText::line(shown, Qt::RightToLeft)), readable));
        EXPECT_FALSE(DrawnText::same(DrawnText::ink(DrawnText::line(text, Qt::RightToLeft)), readable))
            << "the line drawn without its own direction";
    }
    EXPECT_TRUE(modSummary::ItemText(*window->dunmarSummary, 0).startsWith("Configuration Docs  ("));
    window->ShowEditingTabs();
    window->dunmarSummary->setListIndex(2);
    window->dunmarSummary_DblClick();
    EXPECT_EQ(window->SSTab1->currentIndex(), frmMain::TabTo);
}

namespace {

// The text of a summary row as the list draws it: the row's picture, which stands before
// the text (at the left, or at the right in a mirrored list), left out.
QImage summaryRowText(MLListBox &summary, int row)
{
    auto *list = summary.findChild<QListWidget *>();
    const QRect place = list->visualItemRect(list->item(row)).translated(list->viewport()->mapTo(&summary, QPoint()));
    const QImage drawn = summary.grab(place).toImage().convertToFormat(QImage::Format_RGB32);
    const bool mirrored = summary.isRightToLeft();
    const QRgb background = drawn.pixel(mirrored ? 0 : drawn.width() - 1, 0);
    const auto inkIn = [&](int x) {
        for (int y = 0; y < drawn.height(); ++y)
            if (drawn.pixel(x, y) != background)
                return true;
        return false;
    };
    const int step = mirrored ? -1 : 1;
    int x = mirrored ? drawn.width() - 1 : 0;
    while (x >= 0 && x < drawn.width() && !inkIn(x))
        x += step;
    while (x >= 0 && x < drawn.width() && inkIn(x))
        x += step;
    return DrawnText::ink(mirrored ? drawn.copy(0, 0, x + 1, drawn.height())
                                   : drawn.copy(x, 0, drawn.width() - x, drawn.height()));
}

} // namespace

// In a mirrored layout the count line reads as it does unmirrored, its count before
// "File" (not "… to be backed up 1"), and so does every other line of the program's.
TEST_F(SummaryTest, AMirroredSummaryDrawsEachLineAsTheUnmirroredOne)
{
    addConfiguration("Docs", {{"Entries", "1", "/home/user/src"}, {"Entries", "2", "/home/user/mail"}});
    addConfiguration("Other", {});
    window->dunmarSummary->resize(700, 300);
    QList<QImage> unmirrored;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // As "-reverse" mirrors the program: the application's direction.
        QApplication::setLayoutDirection(direction);
        window->setLayoutDirection(direction);
        // The summary is made anew for the direction (another row shown in between).
        for (int row : {1, 0}) {
            select(row);
            window->lvConfig_ItemClick();
        }
        ASSERT_GE(window->dunmarSummary->ListCount(), 3);
        ASSERT_EQ(modSummary::ItemText(*window->dunmarSummary, 1), " 2 Files and/or folders to be backed up");
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(modSummary::ItemText(*window->dunmarSummary, row).toStdString());
            const QImage drawn = summaryRowText(*window->dunmarSummary, row);
            ASSERT_FALSE(drawn.isNull());
            if (direction == Qt::LeftToRight)
                unmirrored << drawn;
            else
                EXPECT_TRUE(DrawnText::same(drawn, unmirrored.at(row))) << "mirrored, the line reads otherwise";
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(SummaryTest, ListTypeChecksOneViewCommand)
{
    window->DoListType(6);
    EXPECT_EQ(window->lvConfig->view(), ListView::View(3));
    EXPECT_TRUE(window->DSXP->Commands("miCDetails")->isChecked());
    window->DoListType(4);
    EXPECT_TRUE(window->DSXP->Commands("miCSmallIcons")->isChecked());
    EXPECT_FALSE(window->DSXP->Commands("miCDetails")->isChecked());
    window->DoListType(7);
    EXPECT_TRUE(window->DSXP->Commands("miCSmallIcons")->isChecked());
}

// The summary list takes the design the window stores for it: button-face background,
// the window text colour, Tahoma 8.25, padding 3 and no separator bar; long lines wrap
// whole.
TEST_F(SummaryTest, TheSummaryListTakesItsStoredDesign)
{
    MLListBox &list = *window->dunmarSummary;
    EXPECT_EQ(list.BackColor(), OleColors::system(OleColors::ButtonFace));
    EXPECT_EQ(list.ForeColor(), OleColors::system(OleColors::WindowText));
    EXPECT_EQ(list.Padding(), 3);
    EXPECT_FALSE(list.ShowBar());
    EXPECT_EQ(list.Font()->name(), "Tahoma");
    EXPECT_EQ(QFontInfo(list.Font()->toQFont()).family(), FontMapper::family("Tahoma")); // or its stand-in
    EXPECT_EQ(QFontInfo(list.Font()->toQFont()).pixelSize(), QFontInfo(DesignPlace::font("Tahoma", 8.25, false)).pixelSize());

    const char *deep = "/srv/backups/of/the/office/machines/kept/for/the/monthly/archive/and/a/little/more";
    const QString path = addConfiguration("Deep", {{"Entries", "1", deep}, {"Destination", "BaseDir", deep},
                                                   {"When", "OptManual", "True"}});
    select(0);
    window->show();
    window->SSTab1->show();
    window->SSTab1->setCurrentIndex(frmMain::TabSummary);
    modSummary::BuildSummary(window, path);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(rowsShorterThanTheirText(list), QStringList());
    // Drawn: the background below the last row in the button face's colour, which on
    // the desktop is the palette's window colour.
    const QImage shot = list.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() - 2)), list.palette().color(QPalette::Window));
}

// Under a dark desktop scheme the summary's lines and the configuration list's cells read
// (at least 4.5:1 against their background); the summary keeps the window's colour.
TEST_F(SummaryTest, TheSummaryAndTheListReadUnderADarkPalette)
{
    const DarkPalette dark;
    // The next run three days after the last, more than an hour ahead: no signal colour.
    // The clock stays at that instant until the cells are drawn: a tick of the schedule
    // timer on the system's clock in between would find the run overdue.
    TestClock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    struct SummaryClockRestorer
    {
        ~SummaryClockRestorer() { TestClock::setSource({}); }
    } restoreClock;
    addConfiguration("Weekly", {{"Entries", "1", "/a"}, {"Destination", "BaseDir", "/tmp"},
                                {"When", "OptManual", "False"}, {"When", "Every", "3"}, {"When", "EveryUnit", "2"},
                                {"When", "LastSuccessful", "1-Mar-2026 10:00:00"}});
    window->lvConfig->clear();
    window->ZVBFileList(false);
    ASSERT_EQ(window->lvConfig->rowCount(), 1);
    modSchedule::CheckTime();
    window->show();
    window->SSTab1->setCurrentIndex(frmMain::TabSummary);
    modSummary::BuildSummary(window, modFunctions::ConfigurationPath("Weekly"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    MLListBox &summary = *window->dunmarSummary;
    auto *inner = summary.findChild<QListWidget *>();
    ASSERT_GE(inner->count(), 4);
    const QImage lines = inner->viewport()->grab().toImage();
    for (int row = 0; row < inner->count(); ++row) {
        SCOPED_TRACE(summary.List(short(row)).toStdString());
        // The text beside the row's picture.
        const OlePicture picture = summary.Picture(row);
        const int pictureWidth = picture.isNull() ? 0 : int(picture.width() / 26.45) + summary.Padding();
        const QRect area = inner->visualItemRect(inner->item(row)).adjusted(summary.Padding() + pictureWidth, 0, 0, 0);
        const DarkPalette::Drawn drawn = DarkPalette::drawn(lines, area);
        EXPECT_EQ(drawn.background, QColor(0x222020)) << "the window's colour";
        EXPECT_GE(drawn.contrast(), 4.5) << drawn.ink.name().toStdString();
    }

    ListView &list = *window->lvConfig;
    list.clearSelection();
    const QImage cells = list.viewport()->grab().toImage();
    for (int column : {ConfigurationList::Status, ConfigurationList::LastSuccessful, ConfigurationList::NextRun}) {
        const QModelIndex index = list.model()->index(0, column);
        SCOPED_TRACE(index.data().toString().toStdString());
        ASSERT_FALSE(index.data().toString().isEmpty());
        const DarkPalette::Drawn drawn = DarkPalette::drawn(cells, list.visualRect(index));
        EXPECT_GE(drawn.contrast(), 4.5) << drawn.ink.name().toStdString();
    }
}

// The texts a list's rows show in a column, as its cells draw them.
QStringList shownRows(const ListView &list, int column = 0)
{
    const auto *delegate = qobject_cast<const QStyledItemDelegate *>(list.itemDelegate());
    QStringList texts;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        texts << delegate->displayText(list.topLevelItem(row)->text(column), QLocale());
    return texts;
}

// Names the program did not choose (a configuration's, an entry's) may hold a mark that
// turns the text around or a line break. The configuration list, the summary, the
// window's title (which the notification icon's tip takes) and the results window show
// them escaped: the name cannot turn the program's own words around nor take two lines.
TEST_F(SummaryTest, NamesWithDirectionMarksOrLineBreaksAreShownEscaped)
{
    const struct
    {
        QString name;
        QString shown;
    } cases[] = {
        {QString("inv_") + QChar(0x202E) + "fdp.exe", "inv_\\u202Efdp.exe"},
        {"two\nlines", "two\\u000Alines"},
    };
    for (const auto &c : cases) {
        const QByteArray archive = (c.name + ".zip").toUtf8();
        addConfiguration(c.name, {{"When", "OptManual", "True"}, {"Destination", "FileName", archive.constData()}});
    }
    EXPECT_EQ(shownRows(*window->lvConfig), QStringList({cases[0].shown, cases[1].shown}));
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(cases[row].shown.toStdString());
        select(row);
        window->lvConfig_ItemClick();
        EXPECT_EQ(modProfile::ZVBFile, modFunctions::ConfigurationPath(cases[row].name)) << "the name itself is kept";
        EXPECT_EQ(window->windowTitle(), "Pendrel - " + cases[row].shown);
        ASSERT_FALSE(items().isEmpty());
        EXPECT_TRUE(items().first().startsWith("Configuration " + cases[row].shown + "  ("))
            << items().first().toStdString();
    }

    // The results window's lines are drawn by the same list.
    frmResults results(window);
    new QTreeWidgetItem(results.txtResults, {QString("Unzipping invoice_") + QChar(0x202E) + "fdp.sh"});
    new QTreeWidgetItem(results.txtResults, {"Unzipping two\nlines.txt"});
    const QStringList shown = shownRows(*results.txtResults);
    EXPECT_EQ(shown, QStringList({"Unzipping invoice_\\u202Efdp.sh", "Unzipping two\\u000Alines.txt"}));
}

} // namespace
