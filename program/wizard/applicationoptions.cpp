#include "program/wizard/applicationoptions.h"

#include "platform/desktop/desktopentry.h"
#include "platform/desktop/fileassociations.h"
#include "platform/desktop/shellintegration.h"
#include "platform/desktop/trayicon.h"
#include "platform/desktop/xdgfolders.h"
#include "platform/profile/checkedsave.h"
#include "platform/system/apppath.h"
#include "program/mainwindow/mainwindowpictures.h"
#include "program/store/mainwindowlink.h"
#include "program/store/modregistry.h"
#include "program/store/namedcontrols.h"
#include "program/ui/wrappingcheckbox.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/store/trustedfiles.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QRadioButton>

namespace {

const QString ProgramTitle = QStringLiteral("Pendrel");
const QString RunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

const QString IconName = QStringLiteral("Pendrel.png");

// The program's icon as a picture file the desktop can show for the file types: the one in
// the program's folder when the user may trust it there (a folder others can write may hold
// another user's, which is named once, never in a box, and passed over); else the
// program's own picture, written into the user's data folder when it is not there yet.
QString iconFile()
{
    const QString given = AppPath::inProgramFolder(IconName);
    if (QFileInfo::exists(given) && TrustedFiles::trusted(given, QStringLiteral("The icon"), RefusalNotice::Box::NotShown))
        return given;
    const QString own = XdgFolders::dataHome() + u'/' + ProgramTitle + u'/' + IconName;
    if (own != given && QFileInfo::exists(own))
        return own;
    QByteArray picture;
    QBuffer bytes(&picture);
    if (MainWindowPictures::applicationPicture(48).save(&bytes, "PNG"))
        CheckedSave::write(own, picture);
    return own;
}

} // namespace

const ApplicationOptions::FileType ApplicationOptions::FileTypes[3] = {
    {"Pendrel", ".ZVB", "Pendrel Configuration"},
    {"PendrelT", ".ZVT", "Pendrel Template File"},
    {"PendrelL", ".ZVL", "Pendrel LogFile"},
};

ApplicationOptions::ApplicationOptions(QWidget *parent)
    : OptionPageShell(QStringLiteral("ApplicationOptions"), QSize(4545, 2580), parent)
{
    placeHeading(QStringLiteral("Application Options"), 1, QRect(105, 90, 480, 480), QRect(720, 165, 3000, 255),
                 MainWindowPictures::applicationPicture(32));
    auto box = [this](QWidget *in, const char *name, const char *caption, const QRect &twips) {
        return place(new QCheckBox(QString::fromLatin1(caption), in), QString::fromLatin1(name), twips, KeepNone);
    };
    chkStartMinimizedCK = box(this, "chkStartMinimizedCK", "Start Minimized", QRect(120, 660, 2100, 255));
    chkSysTrayCK = box(this, "chkSysTrayCK", "Show in SysTray", QRect(120, 990, 2100, 255));
    chkServCK = box(this, "chkServCK", "Load with Windows", QRect(120, 1320, 2100, 255));
    chkAssociateck = place(new WrappingCheckBox(QStringLiteral("Associate ZVB, ZVT and ZVL Files with Pendrel"), this),
                           QStringLiteral("chkAssociateck"), QRect(120, 1620, 2160, 510), KeepNone);
    chkIntegrateCK = box(this, "chkIntegrateCK", "Integrate with O/S", QRect(120, 2160, 2100, 255));
    // The second column stands clear of the first's widest caption, the two lines of the
    // file types' box.
    chkAutoExpandCK = box(this, "chkAutoExpandCK", "AutoExpand Tree Nodes", QRect(2340, 660, 2160, 255));
    chkShowInfoTipsCK = box(this, "chkShowInfoTipsCK", "ShowInfoTips", QRect(2340, 990, 2160, 255));
    auto *frCloseTo = place(new QGroupBox(QStringLiteral("Close To:"), this), QStringLiteral("frCloseTo"),
                            QRect(2340, 1380, 2130, 1035), KeepNone);
    const char *closeCaptions[2] = {"System Tray", "Exit Application"};
    for (int k = 0; k < 2; ++k)
        OptClose[k] = place(new QRadioButton(QString::fromLatin1(closeCaptions[k]), frCloseTo),
                            NamedControls::arrayMemberName(QStringLiteral("OptClose"), k),
                            QRect(150, 330 + 330 * k, 1800, 255), KeepNone);

    // Starts clear, as the associations do: the stored setting (on unless the user turned
    // it off) then installs the integration at every start, which nothing else installs.
    chkAutoExpandCK->setChecked(true);
    OptClose[0]->setChecked(true);

    // A change by the user and one through the property act alike.
    connect(chkServCK, &QCheckBox::toggled, this, &ApplicationOptions::chkServ_Click);
    connect(chkAssociateck, &QCheckBox::toggled, this, &ApplicationOptions::chkAssociate_Click);
    connect(chkIntegrateCK, &QCheckBox::toggled, this, &ApplicationOptions::chkIntegrate_Click);
    connect(chkShowInfoTipsCK, &QCheckBox::toggled, this, &ApplicationOptions::chkShowInfoTips_Click);
    connect(chkSysTrayCK, &QCheckBox::toggled, this, &ApplicationOptions::chkSysTray_Click);
    finishConstruction();
}

int ApplicationOptions::chkAutoExpand() const { return (chkAutoExpandCK->isChecked() ? 1 : 0); }
void ApplicationOptions::setChkAutoExpand(int value) { chkAutoExpandCK->setChecked(value != 0); }
int ApplicationOptions::chkServ() const { return (chkServCK->isChecked() ? 1 : 0); }
void ApplicationOptions::setChkServ(int value) { chkServCK->setChecked(value != 0); }
int ApplicationOptions::chkIntegrate() const { return (chkIntegrateCK->isChecked() ? 1 : 0); }
void ApplicationOptions::setChkIntegrate(int value) { chkIntegrateCK->setChecked(value != 0); }
int ApplicationOptions::chkShowInfoTips() const { return (chkShowInfoTipsCK->isChecked() ? 1 : 0); }
void ApplicationOptions::setChkShowInfoTips(int value) { chkShowInfoTipsCK->setChecked(value != 0); }
int ApplicationOptions::chkSysTray() const { return (chkSysTrayCK->isChecked() ? 1 : 0); }
void ApplicationOptions::setChkSysTray(int value) { chkSysTrayCK->setChecked(value != 0); }
int ApplicationOptions::chkStartMinimized() const { return (chkStartMinimizedCK->isChecked() ? 1 : 0); }
void ApplicationOptions::setChkStartMinimized(int value)
{
    chkStartMinimizedCK->setChecked(value != 0);
}
int ApplicationOptions::chkAssociate() const { return (chkAssociateck->isChecked() ? 1 : 0); }
void ApplicationOptions::setChkAssociate(int value) { chkAssociateck->setChecked(value != 0); }

bool ApplicationOptions::CloseTo() const
{
    return OptClose[0]->isChecked();
}

void ApplicationOptions::setCloseTo(bool value)
{
    OptClose[0]->setChecked(value);
    OptClose[1]->setChecked(!value);
}

void ApplicationOptions::chkServ_Click(bool ticked)
{
    if (ticked) {
        // The path in quotes: a path with a blank must not name another program.
        const QString command = DesktopEntry::joinCommandLine(
            {QCoreApplication::applicationFilePath(), QStringLiteral("/autostart")});
        modRegistry::SaveSettingString(modRegistry::HKEY_LOCAL_MACHINE, RunKey, ProgramTitle, command);
    } else {
        modRegistry::DeleteSettingString(modRegistry::HKEY_LOCAL_MACHINE, RunKey, ProgramTitle);
    }
}

void ApplicationOptions::chkAssociate_Click(bool ticked)
{
    // The desktop's databases are rebuilt once for the three types, not after each.
    const FileAssociations::RefreshBatch refreshOnce;
    for (const FileType &type : FileTypes) {
        const QString typeName = QLatin1String(type.typeName);
        const QString extension = QLatin1String(type.extension);
        if (ticked)
            modRegistry::Associate(typeName, extension, QLatin1String(type.description), iconFile(), QString());
        else
            modRegistry::RemoveAssociate(typeName, extension);
    }
}

void ApplicationOptions::chkIntegrate_Click(bool ticked)
{
    if (ticked)
        ShellIntegration::install(QCoreApplication::applicationFilePath());
    else
        ShellIntegration::remove();
}

void ApplicationOptions::chkShowInfoTips_Click()
{
    if (MainWindowLink *link = MainWindowLink::find())
        link->CallSetupInfoTips();
    if (!RunState::InSetchkInfo)
        emit ToggleInfoTips();
}

void ApplicationOptions::chkSysTray_Click(bool ticked)
{
    QWidget *form = ProgramWindows::mainWindow();
    TrayIcon *tray = form ? form->findChild<TrayIcon *>(QStringLiteral("Tray1")) : nullptr;
    if (!tray)
        return;
    if (ticked)
        tray->AddIcon();
    else
        tray->RemoveIcon();
}
