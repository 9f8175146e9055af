#include "program/schedule/datetext.h"
#include "program/schedule/schedulertick.h"
#include "program/ui/mlistview.h"

#include <QHeaderView>
#include <QTest>
#include "tests/program/mainwindow/schedulehost.h"

namespace {

using namespace ConfigurationList;

class ConfigurationListTest : public ScheduleHostTest
{
protected:
    void SetUp() override
    {
        ScheduleHostTest::SetUp();
        setNow("2026-12-11 09:00:00");
    }

    // Section Destination with the custom folder "Office" and a dated folder.
    static QString destination(const QString &base, const QString &dated, const QString &orValue,
                               const QString &andValue)
    {
        return "[Destination]\nBaseDir=" + base + "\nCustomDir=1\nDatedDirectories=" + dated + "\nOr=" + orValue +
               "\nAnd=" + andValue + "\nCustomName=Office\nDateSeperator=-\nFileName=office.zip\n";
    }

    QStringList keys() const
    {
        QStringList listed;
        for (int index = 0; index < window->lvConfig->rowCount(); ++index)
            listed << ListView::itemKey(window->lvConfig->topLevelItem(index));
        return listed;
    }
    QString selectedName() const
    {
        const QList<QTreeWidgetItem *> selected = window->lvConfig->selectedItems();
        return selected.size() == 1 ? selected.first()->text(Name) : QString("(%1 selected)").arg(selected.size());
    }
};

TEST_F(ConfigurationListTest, AFolderOfConfigurationsGivesTheirRows)
{
    const QString scheduled = "OptManual=False\nOptAlways=True\nAlwaysAt=22:00:00\nDaily=1\nDays=0\n";
    write("Weekly", "[Backup]\nStatus=OK\n[When]\nLastSuccessful=10-Dec-2026 22:00:04\n" + scheduled +
                        destination("/backup", "1", "False", "True"));
    write("My.Backup", "[When]\n" + scheduled + destination("/backup", "1", "True", "False"));
    write("Deferred", "[Backup]\nStatus=Deferred\n[When]\n" + scheduled + destination("/backup", "0", "False", "True"));
    write("Failed", "[Backup]\nStatus=Error\n[When]\nLastSuccessful=Never Run\nOptManual=false\n" +
                        destination("", "1", "False", "True"));
    write("Plain", "[Backup]\nStatus=Never Run \n" + destination("/backup/", "1", "False", "False"));
    // Not configurations of the list.
    write(".Hidden", "[Backup]\nStatus=OK\n");
    QFile(pathOf("Plain")).copy(folder() + "/lower.zvb");
    QFile(pathOf("Plain")).copy(folder() + "/notes.txt");
    QDir(folder()).mkdir("Folder.ZVB");

    window->ZVBFileList(false);
    struct Row
    {
        QString key, status, lastSuccessful, nextRun, destination;
        int icon, smallIcon;
    };
    const QList<Row> expected = {
        {"Deferred.", Deferred, "", "", "/backup/Office/office.zip", 3, 12},
        {"Failed.", Error, "Never Run", Manual, "/office.zip", 5, 14},
        {"My.Backup.", NeverRun, "", "11-Dec-2026 22:00:00", "/backup/12-11-2026/office.zip", 1, 10},
        // A stored status loses its trailing blank, as every stored value does.
        {"Plain.", "Never Run", "", Manual, "/backup/Office/office.zip", 1, 10},
        {"Weekly.", OK, "10-Dec-2026 22:00:04", "11-Dec-2026 22:00:00", "/backup/Office/12-11-2026/office.zip", 4, 13},
    };
    ASSERT_EQ(window->lvConfig->rowCount(), expected.size());
    for (int index = 0; index < expected.size(); ++index) {
        const Row &want = expected[index];
        const QTreeWidgetItem *row = window->lvConfig->topLevelItem(index);
        SCOPED_TRACE(want.key.toStdString());
        EXPECT_EQ(ListView::itemKey(row), want.key);
        EXPECT_EQ(row->text(Name), want.key.chopped(1));
        EXPECT_EQ(row->text(Status), want.status);
        EXPECT_EQ(row->text(LastSuccessful), want.lastSuccessful);
        EXPECT_EQ(row->text(NextRun), want.nextRun);
        EXPECT_EQ(row->text(Destination), want.destination);
        EXPECT_EQ(ListView::itemIcon(row), want.icon);
        EXPECT_EQ(ListView::itemSmallIcon(row), want.smallIcon);
        // The small icon shows in the details view, the large one in the icon view.
        EXPECT_FALSE(row->icon(0).isNull());
    }
    EXPECT_EQ(selectedName(), "(0 selected)");

    // Sorted by Next Run: the dates keep the list's form.
    window->lvConfig->setSortKey(NextRun);
    window->lvConfig->setSortOrder(ListView::lvwDescending);
    window->ZVBFileList(false);
    EXPECT_EQ(row("Weekly")->text(NextRun), "11-Dec-2026 22:00:00");
    EXPECT_EQ(position("Weekly"), position("My.Backup") + 1);
    EXPECT_EQ(keys().size(), 5);

    // No configurations: no rows.
    QDir(folder()).removeRecursively();
    window->ZVBFileList(false);
    EXPECT_EQ(window->lvConfig->rowCount(), 0);
}

// The user sorts by a date column with a click on its header, once and again: the rows go
// in the order of their dates, and every cell keeps the text it showed before, in the
// session's language too.
TEST_F(ConfigurationListTest, ADateColumnSortedByAClickKeepsItsDatesAsTheyWereShown)
{
    const QLocale before;
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // Last runs whose texts in day order differ from their time order.
        const std::pair<const char *, const char *> runs[] = {
            {"March", "9-Mar-2026 10:00:05"}, {"August", "27-Aug-2026 21:59:56"}, {"Never", "Never Run"},
            {"December", "10-Dec-2025 22:00:04"}};
        for (const auto &[name, last] : runs)
            write(name, QStringLiteral("[Backup]\nStatus=OK\n[When]\nLastSuccessful=") + last + "\n");
        window->ZVBFileList(false);
        QHash<QString, QString> shown;
        for (const auto &[name, last] : runs)
            shown.insert(name, row(name)->text(LastSuccessful));
        EXPECT_EQ(shown.value("March"), DateText::runTime(QDateTime(QDate(2026, 3, 9), QTime(10, 0, 5))));

        QHeaderView *header = window->lvConfig->header();
        window->show();
        const QPoint middle(header->sectionViewportPosition(LastSuccessful) + header->sectionSize(LastSuccessful) / 2,
                            header->height() / 2);
        for (const QStringList &order : {QStringList{"December", "March", "August", "Never"},
                                          QStringList{"Never", "August", "March", "December"}}) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
            QStringList sorted;
            for (int index = 0; index < window->lvConfig->rowCount(); ++index) {
                const QTreeWidgetItem *item = window->lvConfig->topLevelItem(index);
                sorted << item->text(Name);
                EXPECT_EQ(item->text(LastSuccessful), shown.value(item->text(Name))) << item->text(Name).toStdString();
            }
            EXPECT_EQ(sorted, order);
        }
        window->hide();
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
    }
    QLocale::setDefault(before);
}

// Filled in the default view (large icons), the shown list's columns are wide enough for
// every cell whole: the time of Last Successful and Next Run included.
TEST_F(ConfigurationListTest, EveryCellShowsWholeInTheDefaultView)
{
    write("Nightly", "[Backup]\nStatus=OK\n[When]\nLastSuccessful=10-Dec-2026 22:00:04\nOptManual=False\n"
                     "OptAlways=True\nAlwaysAt=22:00:00\nDaily=1\nDays=0\n" +
                         destination("/backup", "1", "False", "True"));
    ListView &list = *window->lvConfig;
    list.setView(ListView::lvwIcon);
    window->ZVBFileList(false);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_EQ(list.rowCount(), 1);
    for (int column = Name; column < list.columnCount(); ++column) {
        const QModelIndex cell = list.model()->index(0, column);
        SCOPED_TRACE(cell.data().toString().toStdString());
        EXPECT_GT(list.columnWidth(column), QFontMetrics(list.font()).horizontalAdvance(cell.data().toString()));
    }
    EXPECT_TRUE(list.topLevelItem(0)->text(NextRun).endsWith("22:00:00"));
}

TEST_F(ConfigurationListTest, ARefillKeepsTheSelectedConfiguration)
{
    for (const char *name : {"Bravo", "Charlie", "Delta"})
        write(name, "[Backup]\nStatus=OK\n");
    window->ZVBFileList(false);
    window->lvConfig->setCurrentItem(row("Charlie"));
    ASSERT_EQ(position("Charlie"), 2);

    // A new configuration sorts in above it.
    write("Alpha", "[Backup]\nStatus=OK\n");
    window->ZVBFileList(false);
    EXPECT_EQ(position("Charlie"), 3);
    EXPECT_EQ(selectedName(), "Charlie");
    EXPECT_EQ(window->lvConfig->currentItem(), row("Charlie"));

    // Gone: the row at its position.
    QFile::remove(pathOf("Charlie"));
    window->ZVBFileList(false);
    EXPECT_EQ(selectedName(), "Delta");
    // Past the last row: none.
    QFile::remove(pathOf("Delta"));
    window->ZVBFileList(false);
    EXPECT_EQ(selectedName(), "(0 selected)");
    // Nothing selected before: nothing after.
    window->lvConfig->setCurrentItem(row("Alpha"));
    window->lvConfig->clearSelection();
    window->ZVBFileList(false);
    EXPECT_EQ(selectedName(), "(0 selected)");
}

TEST_F(ConfigurationListTest, ARefreshReadsTheCurrentRowAndEndsAStaleRun)
{
    write("Alpha", "[Backup]\nStatus=OK\n");
    write("Bravo", "[Backup]\nStatus=OK\n[When]\nLastSuccessful=1-Dec-2026 22:00:00\n");
    window->ZVBFileList(false);
    struct Case
    {
        const char *name, *cell, *after;
    };
    for (const Case &test : {Case{"Alpha", "Running", ""}, Case{"Alpha", "Previewing", ""},
                             Case{"Alpha", "Never Run", "Never Run"}, Case{"Bravo", "Running", "1-Dec-2026 22:00:00"}}) {
        SCOPED_TRACE(std::string(test.name) + " " + test.cell);
        window->lvConfig->setCurrentItem(row(test.name));
        row(test.name)->setText(LastSuccessful, test.cell);
        row(test.name)->setText(Status, "");
        // A run's end wrote an error.
        Profile::writeString(pathOf(test.name), "Backup", "Status", "Error");
        window->ZVBFileList(true);
        EXPECT_EQ(row(test.name)->text(LastSuccessful), test.after);
        EXPECT_EQ(row(test.name)->text(Status), Error);
        EXPECT_EQ(ListView::itemIcon(row(test.name)), 5);
        EXPECT_EQ(selectedName(), test.name);
    }
    // Only the current row is read.
    Profile::writeString(pathOf("Alpha"), "Backup", "Status", "OK");
    window->ZVBFileList(true);
    EXPECT_EQ(row("Alpha")->text(Status), Error);
}

// A file that is no configuration is listed as damaged, never as one that has not run
// yet, and the scheduler never starts it, whatever schedule-like text it holds.
TEST_F(ConfigurationListTest, DamagedConfigurationsAreListedAsDamagedAndNeverScheduled)
{
    const QByteArray due = "[When]\nOptManual=False\nOptAlways=True\nAlwaysAt=10:00:00\nDaily=1\nRequired=1\n";
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const QList<Case> damaged = {
        {"Garbage", QByteArray("\x7f\x45\x00\x01\xff\xfe\n", 7) + due + QByteArray(300, '\0') + "\x9c\x80"},
        {"Empty", {}},
        {"NoSections", "Status=OK\nOptManual=False\nBaseDir=/backup\nFileName=a.zip\n"},
    };
    for (const Case &test : damaged) {
        QFile file(pathOf(test.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test.bytes);
    }
    write("Sound", daily("10:00:00", true, "OK", "9-Dec-2026 10:00:05"));
    setOption("RequiredDelay", "0");
    window->ZVBFileList(false);

    for (const Case &test : damaged) {
        SCOPED_TRACE(test.name);
        const QTreeWidgetItem *listed = row(test.name);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->text(Status), Damaged);
        EXPECT_EQ(listed->text(LastSuccessful), "");
        EXPECT_EQ(listed->text(NextRun), "");
        EXPECT_EQ(listed->text(Destination), "");
        EXPECT_EQ(ListView::itemIcon(listed), 5);
        EXPECT_EQ(ListView::itemSmallIcon(listed), 14);
    }
    EXPECT_EQ(row("Sound")->text(Status), OK);

    // Due at 10:00: the sound configuration, listed after the damaged ones, is the one
    // started, and no damaged file changes.
    setNow("2026-12-11 10:00:00");
    modSchedule::CheckTime();
    EXPECT_EQ(window->announced, QList<qint16>{qint16(position("Sound"))});
    for (const Case &test : damaged) {
        QFile file(pathOf(test.name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), test.bytes) << test.name;
    }
}

// A run the program did not finish (killed, the machine lost power) shows as "Unfinished",
// with the error icon, until a run of it ends, whatever the run before left, never run too;
// a deferral stays shown. The scheduler decides by the status the file keeps: of those
// caught up at once, the one whose last run failed is passed over, as a failure without a
// retry is. A save from the main window keeps the file's own status.
TEST_F(ConfigurationListTest, ARunNotFinishedShowsAsUnfinishedAndItsStoredStatusDecides)
{
    const auto cutShort = [](QString text) {
        return text.replace("\n[When]\n", "\nUnfinished=2026-12-11T08:00:00Z\n[When]\n");
    };
    write("Deferred", cutShort(daily("22:00:00", true, "Deferred", "10-Dec-2026 22:00:04")));
    write("Failed", cutShort(daily("22:00:00", true, "Error", "10-Dec-2026 22:00:04")));
    write("NeverRan", cutShort(daily("22:00:00", true, "Never Run ")));
    write("WasOK", cutShort(daily("22:00:00", true, "OK", "10-Dec-2026 22:00:04")));
    setOption("RequiredDelay", "0");
    window->ZVBFileList(false);
    const struct
    {
        const char *name;
        QString status;
        int icon, smallIcon;
    } expected[] = {
        {"Deferred", Deferred, 3, 12},
        {"Failed", Unfinished, 5, 14},
        {"NeverRan", Unfinished, 5, 14},
        {"WasOK", Unfinished, 5, 14},
    };
    for (const auto &want : expected) {
        SCOPED_TRACE(want.name);
        const QTreeWidgetItem *listed = row(want.name);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->text(Status), want.status);
        EXPECT_EQ(ListView::itemIcon(listed), want.icon);
        EXPECT_EQ(ListView::itemSmallIcon(listed), want.smallIcon);
    }

    modSchedule::CheckTime();
    EXPECT_EQ(window->announced, QList<qint16>{qint16(position("NeverRan"))});
    RunState::InScheduled = false;

    window->lvConfig->setCurrentItem(row("WasOK"));
    modProfile::ZVBFile = pathOf("WasOK");
    modProfile::Initialize(window, pathOf("WasOK"), false, false);
    ASSERT_TRUE(modProfile::SaveChanges(window, pathOf("WasOK"), false));
    EXPECT_EQ(Profile::readString(pathOf("WasOK"), "Backup", "Status"), OK);
    EXPECT_EQ(row("WasOK")->text(Status), Unfinished);
}

} // namespace
