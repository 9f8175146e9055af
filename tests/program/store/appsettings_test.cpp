#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/store/appsettings.h"
#include "program/store/modregistry.h"
#include "program/ui/listview.h"
#include "program/ui/listviewheader.h"
#include "program/ui/mlistview.h"
#include "program/ui/twips.h"
#include "tests/program/store/confighost.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The options dialog as the settings reach it: the viewer's column list with its header
// arrows, the sort properties and the two pages.
class OptionsStandIn : public QWidget
{
public:
    OptionsStandIn()
    {
        // LoadSettings takes no argument, so nothing here hands it this widget. The object names
        // and property names set in this constructor have to stay as they are spelled.
        setObjectName(QStringLiteral("frmAppOptions"));
        lstMain = new ListView(this);
        lstMain->setObjectName(QStringLiteral("lstMain"));
        for (const char *column : {"Name", "Comment", "Size", "Packed", "Attributes", "CRC", "Last Modified",
                                   "Last Accessed", "Created", "Path", "Method", "Encrypted"})
            lstMain->addColumn(QLatin1String(column));
        icons.setListView(lstMain);
        // The property holds a pointer to the member, not a copy, so it is good only as long as
        // this object lives.
        setProperty("m_cHdrIcons", QVariant::fromValue(&icons));
        application = new QWidget(this);
        application->setObjectName(QStringLiteral("ApplicationOptions"));
        backup = new QWidget(this);
        backup->setObjectName(QStringLiteral("BackupOptions"));
    }
    // A property that was never set comes back as an invalid QVariant, which reads as 0, false or
    // an empty string. An expected 0 therefore does not by itself prove that the load wrote the
    // value.
    QVariant app(const char *name) const { return application->property(name); }
    QVariant bak(const char *name) const { return backup->property(name); }
    // The column that shows a header arrow, or -1.
    int arrowColumn() const
    {
        // Stops at the first column with a picture, so a second arrow further right would go
        // unnoticed.
        for (int column = 0; column < lstMain->columnCount(); ++column)
            if (!lstMain->headerControl()->itemPicture(column).isNull())
                return column;
        return -1;
    }

    ListView *lstMain;
    cLVHeaderSortIcons icons;
    QWidget *application, *backup;
};

QString settingsFile()
{
    // This is where QSettings keeps the file of organisation and application "Pendrel" on Unix
    // when XDG_CONFIG_HOME is set. The tests that use this path need that variable.
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Pendrel/Pendrel.conf";
}

void store(const QString &name, const QString &value)
{
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", name, value);
}

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary QSettings writes its change out when it is destroyed at the end of the
        // statement, so the store is already empty when the test body starts.
        QSettings("Pendrel", "Pendrel").clear();
        // 600 by 233 pixels is the default size in whole pixels: 9000 twips wide and 3500 high,
        // less the fraction of a pixel.
        main.resize(600, 233);
        main.move(40, 50);
        main.show();
    }
    void TearDown() override { QSettings("Pendrel", "Pendrel").clear(); }

    // The client area's corner, which is what WindowPos stores. QWidget::pos() would give the
    // frame's corner instead, off by the title bar and border.
    QPoint place() const { return main.geometry().topLeft(); }

    ConfigHost main{QStringLiteral("frmMain")};
    OptionsStandIn options;
};

// What is left of a twips value once it has been a whole number of pixels: 3500 becomes 233
// pixels, and those make 3495 twips. Expected heights go through this, as the window can't hold
// the fraction.
int roundTrip(int twips)
{
    return Twips::fromPixels(Twips::toPixels(twips));
}

TEST_F(SettingsTest, AFirstStartTakesTheDefaults)
{
    modFunctions::LoadSettings();
    // With no place stored, the whole frame stands centred on the screen's work area.
    const QRect area = main.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(main.frameGeometry()));
    // Two pixels are allowed because centring halves whole numbers, and an odd difference in width
    // or height rounds to one side.
    EXPECT_LE((main.frameGeometry().center() - area.center()).manhattanLength(), 2);
    EXPECT_EQ(modMainDisplayFunctions::m_CollSize, roundTrip(3500));
    EXPECT_EQ(Twips::fromPixels(main.height()), roundTrip(3500));
    EXPECT_EQ(modMainDisplayFunctions::m_ExpSize, 9000);
    EXPECT_EQ(modMainDisplayFunctions::m_ListSize, Twips::fromPixels(main.lvConfig->height()));
    EXPECT_FALSE(modMainDisplayFunctions::InResize);
    auto *list = static_cast<ListView *>(main.lvConfig);
    EXPECT_EQ(list->sortKey(), 0);
    EXPECT_EQ(list->sortOrder(), ListView::lvwAscending);
    EXPECT_TRUE(list->isSorted());
    EXPECT_EQ(main.sortArrow, std::make_pair(0, QStringLiteral("Up")));

    const std::pair<const char *, int> boxes[] = {{"chkServ", 0},     {"chkStartMinimized", 0}, {"chkShowInfoTips", 0},
                                                  {"chkSysTray", 1},  {"chkAssociate", 1},      {"chkIntegrate", 1}};
    for (const auto &[name, value] : boxes)
        EXPECT_EQ(options.app(name).toInt(), value) << name;
    EXPECT_TRUE(options.app("CloseTo").toBool());
    EXPECT_TRUE(main.calls.contains("CallSetupInfoTips"));
    EXPECT_EQ(options.bak("RequiredDelay").toString(), "1");
    EXPECT_EQ(options.bak("WarningPeriod").toString(), "10");
    EXPECT_EQ(options.bak("ShowSummary").toInt(), 1);
    EXPECT_EQ(options.bak("ShowMessage").toInt(), 1);
    EXPECT_EQ(MListView::LVGetColOrder(*options.lstMain), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(options.property("m_SortKey").toInt(), 0);
    EXPECT_FALSE(options.property("Ascend").toBool());
    // Sort key 0 means that no column is sorted, so no header has an arrow.
    EXPECT_EQ(options.arrowColumn(), -1);
    EXPECT_EQ(main.listType, 3);
    EXPECT_FALSE(main.cdRecordableEnabled);
}

TEST_F(SettingsTest, StoredPlacesAndHeights)
{
    struct Case
    {
        const char *windowPos;
        const char *collSize;
        QPoint place; // the client area's top left in pixels; (-1, -1): the frame in the primary screen's corner
        int height;   // twips
        bool message;
    };
    // Client minus frame corner is the width of the border and title bar. With a work area from
    // (0, 0) and a frame of 4 pixels at the left and 30 on top, the first client place is (4, 30).
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The leftmost and topmost client place whose frame stays on the screen.
    const QPoint first = area.topLeft() + main.geometry().topLeft() - main.frameGeometry().topLeft();
    // In pixels, 1500,3000 is (100, 200), and -12000 is 800 to the left, where a window 600 wide
    // is wholly out of sight. Fewer than four numbers, or one that is not a number, bring the
    // message and the default place; a fifth number is ignored. A place beyond the screen is
    // corrected without a message, and a CollSize of letters falls back to 3500.
    const Case cases[] = {
        {"1500,3000,9000,6000", "", {100, 200}, 3500, false},
        {"-12000,3000,9000,6000", "4000", {first.x(), 200}, 4000, false},
        // Partly off the screen: moved onto it whole.
        {"-1500,3000,9000,6000", "letters", {first.x(), 200}, 3500, false},
        {"1500,3000,9000", "", first, 3500, true},
        {"1500,abc,9000,6000", "", first, 3500, true},
        {"1500,3000,9000,6000,77", "", {100, 200}, 3500, false},
        {"900000,900000,9000,6000", "", {-1, -1}, 3500, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.windowPos);
        QSettings("Pendrel", "Pendrel").clear();
        // Takes the window away from where the last case left it, so that a load which moved
        // nothing can't pass on the earlier result.
        main.move(40, 50);
        store("WindowPos", test.windowPos);
        // An empty text stands for a value that is not stored at all, not for one stored empty.
        if (*test.collSize)
            store("CollSize", test.collSize);
        // Has to be in place before the load, since the damaged positions bring up a message box
        // that needs an answer. It also collects the texts shown, which are compared below.
        Answering ok(QMessageBox::Ok);
        modFunctions::LoadSettings();
        if (test.place == QPoint(-1, -1))
            EXPECT_EQ(main.frameGeometry().topLeft(), area.topLeft());
        else
            EXPECT_EQ(place(), test.place);
        EXPECT_EQ(Twips::fromPixels(main.width()), 9000);
        EXPECT_EQ(modMainDisplayFunctions::m_CollSize, roundTrip(test.height));
        EXPECT_EQ(ok.shown, test.message ? QStringList("Invalid Window Position!  This may be caused by corruption of "
                                                       "your application settings.Reverting to default positioning")
                                         : QStringList());
    }
}

TEST_F(SettingsTest, StoredValuesReadTheirTextForms)
{
    struct Case
    {
        const char *name;
        const char *value;
        const char *property;
        QVariant expected;
    };
    // Text that is neither a number nor a truth word leaves the default standing: "maybe" gives
    // CloseTo true, and "x" gives chkSysTray 1.
    const Case cases[] = {
        {"CloseTo", "-1", "CloseTo", true},       {"CloseTo", "True", "CloseTo", true},
        {"CloseTo", "1", "CloseTo", true},        {"CloseTo", "0", "CloseTo", false},
        {"CloseTo", "False", "CloseTo", false},   {"CloseTo", "maybe", "CloseTo", true},
        {"SysTray", "0", "chkSysTray", 0},        {"SysTray", "x", "chkSysTray", 1},
        {"ShowInfoTips", "1", "chkShowInfoTips", 1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.name) + "=" + test.value);
        QSettings("Pendrel", "Pendrel").clear();
        store(test.name, test.value);
        // Calls add up over the loads, so one left from an earlier case would hide that this load
        // made none.
        main.calls.clear();
        modFunctions::LoadSettings();
        EXPECT_EQ(options.app(test.property), test.expected);
        // Tips are set up here only when the box stays clear.
        EXPECT_EQ(main.calls.contains("CallSetupInfoTips"), options.app("chkShowInfoTips").toInt() != 1);
    }

    QSettings("Pendrel", "Pendrel").clear();
    store("SortColumn", "9");
    store("SortOrder", "1");
    store("ViewColumnOrder", " 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0");
    store("ViewSortKey", "3");
    store("ViewSortOrder", "False");
    store("ViewIndex", "6");
    // This start entry is what turns chkServ on, which is 0 on a first start.
    modRegistry::SaveSettingString(modRegistry::HKEY_LOCAL_MACHINE,
                                   "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Pendrel",
                                   "/opt/Pendrel/Pendrel /autostart");
    main.discWriters = 1;
    modFunctions::LoadSettings();
    // The entry is not under the Software\Pendrel key that store() writes to, so the test removes
    // it itself once the load has read it.
    modRegistry::DeleteSettingString(modRegistry::HKEY_LOCAL_MACHINE,
                                     "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Pendrel");
    auto *list = static_cast<ListView *>(main.lvConfig);
    EXPECT_EQ(list->sortKey(), 0); // names no column
    EXPECT_EQ(main.sortArrow, std::make_pair(0, QStringLiteral("Down")));
    EXPECT_EQ(MListView::LVGetColOrder(*options.lstMain), QList<int>({11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(options.property("m_SortKey").toInt(), 3);
    // The view's sort key counts columns from 1, as 0 means none, so key 3 puts the arrow on
    // column 2.
    EXPECT_EQ(options.arrowColumn(), 2);
    EXPECT_EQ(main.listType, 6);
    EXPECT_EQ(options.app("chkServ").toInt(), 1);
    EXPECT_TRUE(main.cdRecordableEnabled);
}

TEST_F(SettingsTest, SavedValuesReadBackFromTheSettingsFile)
{
    // Starts without a file, so that the count of keys below covers only what this test's load and
    // save write.
    QFile::remove(settingsFile());
    modFunctions::LoadSettings();
    main.move(100, 200);
    modMainDisplayFunctions::m_ExpSize = 9990;
    modFunctions::SaveSettings();

    // Reads the file by its path as plain INI, not through modRegistry, so the names and text
    // forms on disk are checked themselves. CloseTo is kept as "-1", for example, but
    // ViewSortOrder as "False".
    QSettings file(settingsFile(), QSettings::IniFormat);
    // move() places the frame, so the client corner may differ from (100, 200) and is read back
    // rather than assumed.
    const QRect client = main.geometry();
    const std::pair<const char *, QString> expected[] = {
        {"WindowPos", QStringLiteral("%1,%2,%3,%4").arg(client.x() * 15).arg(client.y() * 15).arg(client.width() * 15).arg(client.height() * 15)},
        {"ViewIndex", "6"}, {"SortColumn", "0"}, {"SortOrder", "0"}, {"StartMinimized", "0"}, {"ShowInfoTips", "0"},
        {"SysTray", "1"}, {"Associate", "1"}, {"Integrate", "1"}, {"AutoExpand", "1"}, {"CloseTo", "-1"},
        {"CollSize", QString::number(roundTrip(3500))}, {"ExpSize", "9990"}, {"RequiredDelay", "1"},
        {"WarningPeriod", "10"}, {"ShowSummary", "1"}, {"ShowMessage", "1"},
        {"ViewColumnOrder", " 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11"}, {"ViewSortKey", "0"}, {"ViewSortOrder", "False"}};
    // The list above has 20 entries too. The loop looks only at listed names, so this count is
    // what catches an extra key; a new setting needs both changed.
    EXPECT_EQ(file.allKeys().size(), 20);
    for (const auto &[name, value] : expected)
        EXPECT_EQ(file.value(QLatin1String(name)).toString(), value) << name;

    options.setProperty("Ascend", true);
    modFunctions::SaveSettings();
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat).value("ViewSortOrder").toString(), "True");
}

TEST_F(SettingsTest, AHandWrittenFileLoadsWhateverTheNamesCase)
{
    QDir().mkpath(QFileInfo(settingsFile()).path());
    {
        // The inner block closes the file, and so writes it out, before LoadSettings reads it.
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // QSettings keeps keys that belong to no group under [General], so these are found by
        // their bare names.
        file.write("[General]\nExpSize=12000\nVIEWSORTKEY=5\nviewsortorder=True\n");
    }
    modFunctions::LoadSettings();
    EXPECT_EQ(modMainDisplayFunctions::m_ExpSize, 12000);
    EXPECT_EQ(options.property("m_SortKey").toInt(), 5);
    EXPECT_TRUE(options.property("Ascend").toBool());
    EXPECT_EQ(options.arrowColumn(), 4);
}

TEST_F(SettingsTest, SavingAHiddenWindowStoresItsPlaceAndLeavesItHidden)
{
    main.move(120, 90);
    // Taken while the window is still shown, as the place that the save must store after it is
    // hidden.
    const QRect client = main.geometry();
    main.hide();
    modFunctions::SaveSettings();
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(QSettings("Pendrel", "Pendrel").value("WindowPos").toString(),
              QStringLiteral("%1,%2,%3,%4").arg(client.x() * 15).arg(client.y() * 15).arg(client.width() * 15).arg(client.height() * 15));
}

} // namespace
