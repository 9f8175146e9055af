/*
 * Moves the program's settings between the registry and its open windows. LoadSettings and
 * SaveSettings look up the main window and the options dialog by name and skip the parts that need
 * a window or page that is not there. Small readers turn registry text into numbers or booleans
 * and fall back to a default. BackupOption and ViewerDefaultSort answer from the loaded dialog
 * first and from the registry otherwise. The window heights are shared through
 * modMainDisplayFunctions, and the column order read last stays in Cols for ViewerColumnOrder.
 */
#include "program/store/appsettings.h"

#include "platform/ole/variantconvert.h"
#include "platform/profile/inifile.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/store/mainwindowlink.h"
#include "program/store/modregistry.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/windowplace.h"
#include "program/ui/listview.h"
#include "program/ui/mlistview.h"
#include "program/ui/twips.h"

#include <QWidget>

namespace modFunctions {

namespace {

const QString SettingsKey = QStringLiteral("Software\\Pendrel");
const QString RunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString ProgramTitle = QStringLiteral("Pendrel");
// Read and written under one name (names match without regard to case).
const QString ViewSortKeyName = QStringLiteral("ViewSortKey");

// The archive viewer's column order as last read.
QList<int> Cols;

QString setting(const QString &name, const QString &sDefault)
{
    return modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, name, sDefault);
}

void saveSetting(const QString &name, const QString &data)
{
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, name, data);
}

// A whole number; a value that is no number, or one out of range, reads as the default.
qint32 whole(const QString &name, qint32 sDefault, qint32 lowest = std::numeric_limits<qint32>::min(),
             qint32 highest = std::numeric_limits<qint32>::max())
{
    // The default goes in as text, so a missing value takes the same conversion as a stored one;
    // value_or then covers text that toWhole rejects.
    return Profile::toWhole(setting(name, QString::number(sDefault)), lowest, highest).value_or(sDefault);
}

qint16 shortValue(const QString &name, qint16 sDefault)
{
    // The range is checked before the cast, so no bits are cut off: a stored 40000 reads as the
    // default instead of wrapping to -25536.
    return qint16(whole(name, sDefault, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

bool truth(const QString &name, const QString &sDefault)
{
    const std::optional<bool> stored = VariantConvert::toBool(setting(name, sDefault));
    // The default is converted even when the stored text was readable, and its result is
    // dereferenced untested, so callers must pass text that toBool accepts, such as "True" or "0".
    return stored.value_or(*VariantConvert::toBool(sDefault));
}

void loadMainWindow(QWidget &form, MainWindowLink &link)
{
    using namespace modMainDisplayFunctions;
    // Stays true until the end of this function, so that code testing the flag can tell these size
    // changes from others. A return added in between would have to clear it.
    InResize = true;
    const bool placed = WindowPlace::restore(form, QStringLiteral("WindowPos"));

    // The window starts collapsed, at the collapsed height; the first time in the middle
    // of the screen.
    QRect place = WindowPlace::placeTwips(form);
    // Only the height is replaced; the position and width that restore left are kept. This comes
    // before centring, so the window is centred at its collapsed height.
    place.setHeight(whole(QStringLiteral("CollSize"), 3500));
    WindowPlace::place(form, place);
    if (!placed)
        WindowPlace::centre(form);
    auto &list = NamedControls::require<ListView>(&form, QStringLiteral("lvConfig"));
    // Read back from the widgets after placing, so the shared heights hold what the window really
    // took, in twips, even where that differs from the stored CollSize.
    m_CollSize = Twips::fromPixels(form.height());
    m_ListSize = Twips::fromPixels(list.height());

    const int column = whole(QStringLiteral("SortColumn"), 0);
    // A stored column that the list does not have falls back to the first: with four columns, 0 to
    // 3 are kept and 4 gives 0.
    list.setSortKey(column >= 0 && column < list.columnCount() ? column : 0);
    const int order = whole(QStringLiteral("SortOrder"), 0);
    list.setSortOrder(order == 1 ? ListView::lvwDescending : ListView::lvwAscending);
    list.setSorted(true);
    link.setSortArrow(list.sortKey(), list.sortOrder() == ListView::lvwAscending ? QStringLiteral("Up")
                                                                                 : QStringLiteral("Down"));

    m_ExpSize = whole(QStringLiteral("ExpSize"), 9000);
    InResize = false;
}

void loadApplicationPage(QWidget &page, MainWindowLink *link)
{
    // This box mirrors the machine-wide Run key, not the program's own settings: a start entry
    // with any text ticks it.
    const QString startEntry = modRegistry::GetSettingString(modRegistry::HKEY_LOCAL_MACHINE, RunKey, ProgramTitle);
    page.setProperty("chkServ", startEntry.isEmpty() ? 0 : 1);
    page.setProperty("chkStartMinimized", int(shortValue(QStringLiteral("StartMinimized"), 0)));
    page.setProperty("chkShowInfoTips", int(shortValue(QStringLiteral("ShowInfoTips"), 0)));
    // Ticking the box sets the tips up itself.
    if (page.property("chkShowInfoTips").toInt() != 1 && link)
        link->CallSetupInfoTips();
    // From here on the boxes default to 1, so they are ticked when nothing is stored, unlike the
    // two above.
    page.setProperty("chkSysTray", int(shortValue(QStringLiteral("SysTray"), 1)));
    page.setProperty("chkAssociate", int(shortValue(QStringLiteral("Associate"), 1)));
    page.setProperty("chkIntegrate", int(shortValue(QStringLiteral("Integrate"), 1)));
    page.setProperty("chkAutoExpand", int(shortValue(QStringLiteral("AutoExpand"), 1)));
    page.setProperty("CloseTo", truth(QStringLiteral("CloseTo"), QStringLiteral("True")));
}

// The text values of the options dialog's Backup page, with their defaults.
const QList<std::pair<QString, QString>> &backupTexts()
{
    // Each name is both the registry value and the page's property, so renaming one here changes
    // where it is stored and which property is set.
    static const QList<std::pair<QString, QString>> texts{{QStringLiteral("RequiredDelay"), QStringLiteral("1")},
                                                          {QStringLiteral("WarningPeriod"), QStringLiteral("10")}};
    return texts;
}

// The switches of the options dialog's Backup page, on by default.
const QStringList &backupFlags()
{
    static const QStringList flags{QStringLiteral("ShowSummary"), QStringLiteral("ShowMessage")};
    return flags;
}

// A text value of the Backup page as stored, brought into the range the runs hold.
QString storedBackupText(const QString &name, const QString &sDefault)
{
    const QString text = setting(name, sDefault);
    // Only the warning period has a range; the other text is passed on as stored.
    return name == QStringLiteral("WarningPeriod") ? ClampedWarningPeriod(text) : text;
}

void loadBackupPage(QWidget &page)
{
    for (const auto &[name, sDefault] : backupTexts())
        page.setProperty(name.toLatin1().constData(), storedBackupText(name, sDefault));
    for (const QString &name : backupFlags())
        page.setProperty(name.toLatin1().constData(), int(shortValue(name, 1)));
}

ViewerSort storedViewerSort()
{
    return {whole(ViewSortKeyName, 0), truth(QStringLiteral("ViewSortOrder"), QStringLiteral("0"))};
}

void loadViewer(QWidget &dialog)
{
    auto &columns = NamedControls::require<ListView>(&dialog, QStringLiteral("lstMain"));
    // A stored "2,0,1" fills Cols with 2, 0, 1, which shows column 2 first. With nothing stored
    // the list keeps its own order.
    if (const QString order = setting(QStringLiteral("ViewColumnOrder"), QString()); !order.isEmpty()) {
        Cols.clear();
        bool readable = true;
        for (const QString &part : order.split(u','))
            if (const std::optional<qint32> index = Profile::toWhole(part))
                Cols << *index;
            else
                readable = false;
        // An order with a part that is no number is no order.
        if (readable)
            MListView::LVSetColOrder(columns, Cols);
    }

    const ViewerSort sort = storedViewerSort();
    dialog.setProperty("m_SortKey", sort.m_SortKey);
    dialog.setProperty("Ascend", sort.Ascend);
    // The sort key counts from 1 and the header icons from 0: key 3 ascending calls
    // SetHeaderIcons(2, 0). Key 0 means no sorted column, so no icon is set.
    if (sort.m_SortKey > 0)
        if (auto *icons = dialog.property("m_cHdrIcons").value<cLVHeaderSortIcons *>())
            icons->SetHeaderIcons(sort.m_SortKey - 1, sort.Ascend ? 0 : 1);
}

QWidget *optionsPage(QWidget *dialog, const char *name)
{
    // A null dialog gives a null page, so callers can pass on a failed window lookup and test just
    // the page.
    return dialog ? NamedControls::find(dialog, QLatin1String(name)) : nullptr;
}

} // namespace

QString ClampedWarningPeriod(const QString &text)
{
    bool number = false;
    const double seconds = Profile::toNumber(text, &number);
    // Text that is no number or lies in range is returned as it came, not reformatted: "12.5"
    // stays "12.5", while "-5" gives "0" and "40000" gives "32000".
    if (!number || (seconds >= 0 && seconds <= LongestWarningPeriod))
        return text;
    return QString::number(seconds < 0 ? 0 : LongestWarningPeriod);
}

QString BackupOption(const QString &name)
{
    // The page comes first, so a value changed in the dialog counts before it has been saved.
    if (QWidget *page = optionsPage(ProgramWindows::find(QStringLiteral("frmAppOptions")), "BackupOptions"))
        return page->property(name.toLatin1().constData()).toString();
    for (const auto &[known, sDefault] : backupTexts())
        if (known == name)
            return storedBackupText(name, sDefault);
    if (backupFlags().contains(name))
        return QString::number(shortValue(name, 1));
    // A name in neither list is still looked up in the registry, and gives empty text when it is
    // missing.
    return setting(name, QString());
}

const QList<int> &ViewerColumnOrder()
{
    return Cols;
}

ViewerSort ViewerDefaultSort()
{
    if (const QWidget *dialog = ProgramWindows::find(QStringLiteral("frmAppOptions")))
        return {dialog->property("m_SortKey").toInt(), dialog->property("Ascend").toBool()};
    return storedViewerSort();
}

void LoadSettings()
{
    QWidget *form = ProgramWindows::mainWindow();
    MainWindowLink *link = MainWindowLink::find();
    QWidget *dialog = ProgramWindows::find(QStringLiteral("frmAppOptions"));
    // The main window part needs both objects, because it sets the sort arrow through the link.
    if (form && link)
        loadMainWindow(*form, *link);
    if (QWidget *page = optionsPage(dialog, "ApplicationOptions"))
        loadApplicationPage(*page, link);
    if (QWidget *page = optionsPage(dialog, "BackupOptions"))
        loadBackupPage(*page);
    if (dialog)
        loadViewer(*dialog);
    if (link) {
        // The default 3 stands for the view numbered 0, since SaveSettings stores the list's view
        // plus 3.
        link->DoListType(shortValue(QStringLiteral("ViewIndex"), 3));
        link->setCDRecordableEnabled(link->DiscWriterCount() >= 1);
    }
}

void SaveSettings()
{
    using namespace modMainDisplayFunctions;
    QWidget *form = ProgramWindows::mainWindow();
    QWidget *dialog = ProgramWindows::find(QStringLiteral("frmAppOptions"));
    QWidget *application = optionsPage(dialog, "ApplicationOptions");
    QWidget *backup = optionsPage(dialog, "BackupOptions");
    // A property that is missing or holds no number is written as "0". The page must not be null,
    // so calls stay inside the checks below.
    const auto pageValue = [](const QWidget *page, const QByteArray &name) {
        return QString::number(page->property(name.constData()).toInt());
    };

    if (form) {
        WindowPlace::store(*form, QStringLiteral("WindowPos"));
        const auto &list = NamedControls::require<ListView>(form, QStringLiteral("lvConfig"));
        saveSetting(QStringLiteral("ViewIndex"), QString::number(int(list.view()) + 3));
        saveSetting(QStringLiteral("SortColumn"), QString::number(list.sortKey()));
        saveSetting(QStringLiteral("SortOrder"), QString::number(int(list.sortOrder())));
    }
    if (application) {
        // The page's properties carry the prefix "chk" and the registry values do not:
        // "chkSysTray" is saved as "SysTray". A new box needs its name here as well as in
        // loadApplicationPage.
        for (const char *name : {"StartMinimized", "ShowInfoTips", "SysTray", "Associate", "Integrate", "AutoExpand"})
            saveSetting(QLatin1String(name), pageValue(application, QByteArray("chk") + name));
        saveSetting(QStringLiteral("CloseTo"), application->property("CloseTo").toBool() ? QStringLiteral("-1")
                                                                                           : QStringLiteral("0"));
    }
    // Taken from the shared heights rather than from the window, so both are written even when
    // there is no main window.
    saveSetting(QStringLiteral("CollSize"), QString::number(m_CollSize));
    saveSetting(QStringLiteral("ExpSize"), QString::number(m_ExpSize));
    if (backup) {
        saveSetting(QStringLiteral("RequiredDelay"), backup->property("RequiredDelay").toString());
        saveSetting(QStringLiteral("WarningPeriod"), backup->property("WarningPeriod").toString());
        saveSetting(QStringLiteral("ShowSummary"), pageValue(backup, "ShowSummary"));
        saveSetting(QStringLiteral("ShowMessage"), pageValue(backup, "ShowMessage"));
    }
    if (dialog) {
        // The column numbers are joined with commas, the form loadViewer splits again.
        QStringList order;
        for (int column : MListView::LVGetColOrder(NamedControls::require<ListView>(dialog, QStringLiteral("lstMain"))))
            order << VariantConvert::signedText(column);
        saveSetting(QStringLiteral("ViewColumnOrder"), order.join(u','));
        saveSetting(ViewSortKeyName, QString::number(dialog->property("m_SortKey").toInt()));
        saveSetting(QStringLiteral("ViewSortOrder"), VariantConvert::boolText(dialog->property("Ascend").toBool()));
    }
}

} // namespace modFunctions
