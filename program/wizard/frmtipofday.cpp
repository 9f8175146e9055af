/*
 * Shows one tip at a time from a text file, with buttons that step through the tips in a circle
 * and a check box stored in the registry. The constructor builds the controls and then calls
 * Form_Load, which reads the switch, creates the random source and loads the tips, in that order.
 * LoadTips, the buttons and the first random choice all go through cmdNextTip_Click, which sets
 * CurrentTip and leaves the drawing to DisplayCurrentTip. CurrentTip counts from 1, and an empty
 * text label is the sign to choose at random.
 */
#include "program/wizard/frmtipofday.h"

#include "platform/system/apppath.h"
#include "program/mainwindow/mainwindowpictures.h"
#include "program/store/modregistry.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/ui/designplace.h"
#include "program/ui/screenfit.h"
#include "program/ui/smartedge.h"
#include "program/ui/twips.h"
#include "program/ui/weffects.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

const QString TipOfDayWindow = QStringLiteral("frmTipofDay");
// Form_Load reads the switch under this key and name and the check box handler writes it there, so
// both must go on using the same pair.
const QString OptionsKey = QStringLiteral("Software\\Pendrel\\Options");
const QString SwitchName = QStringLiteral("Show Tips at Startup");
const QString TipsFile = QStringLiteral("Tips.txt");

using DesignPlace::placed;

QFont designFont(const char *family, double points, bool bold)
{
    return DesignPlace::font(QLatin1String(family), points, bold);
}

} // namespace

frmTipofDay::frmTipofDay(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(TipOfDayWindow);
    // The classic dialog font of its design, whatever the desktop's font: the captions keep
    // their designed places.
    setFont(DesignPlace::classicFont(font()));
    setWindowTitle(QStringLiteral("Tip of the Day"));
    // The close box unloads the window as the Close button does.
    setAttribute(Qt::WA_DeleteOnClose);
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(5970), Twips::toPixels(4440)));

    Picture1 = placed(new QFrame(this), QStringLiteral("Picture1"), QRect(90, 90, 5760, 3840));
    // The white panel is the desktop's list colour, and the texts on it take the list's text
    // colour: the heading and the tip read on it in light and dark schemes alike.
    Picture1->setAutoFillBackground(true);
    Picture1->setBackgroundRole(QPalette::Base);
    // The panel's picture: a light bulb beside the heading.
    auto *bulb = new QLabel(Picture1);
    bulb->setPixmap(MainWindowPictures::menuPicture(QStringLiteral("Tip"), Twips::toPixels(480)));
    bulb->setGeometry(Twips::toPixels(150), Twips::toPixels(90), Twips::toPixels(480), Twips::toPixels(480));
    Label1 = placed(new QLabel(QStringLiteral("Did you know..."), Picture1), QStringLiteral("Label1"),
                    QRect(810, 75, 3030, 390));
    Label1->setFont(designFont("Times New Roman", 15.75, true));
    Line1 = placed(new QFrame(Picture1), QStringLiteral("Line1"), QRect(660, 495, 5100, 15));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setForegroundRole(QPalette::PlaceholderText);
    lblTipCount = placed(new QLabel(QStringLiteral("0/0"), Picture1), QStringLiteral("lblTipCount"),
                         QRect(5070, 150, 510, 225));
    lblTipCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTipCount->setForegroundRole(QPalette::PlaceholderText);
    lblTipText = placed(new QLabel(Picture1), QStringLiteral("lblTipText"), QRect(810, 645, 4725, 2985));
    lblTipText->setFont(designFont("Arial", 9.75, false));
    lblTipText->setWordWrap(true);
    lblTipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    chkLoadTipsAtStartup = placed(new QCheckBox(QStringLiteral("&Show Tips at Startup"), this),
                                  QStringLiteral("chkLoadTipsAtStartup"), QRect(150, 4035, 2055, 315));
    // The array index is the direction passed to cmdNextTip_Click, not the order on screen: 1 is
    // Previous, on the left, and 0 is Next.
    cmdNextTip[1] = placed(new QPushButton(QStringLiteral("< &Previous"), this),
                           NamedControls::arrayMemberName(QStringLiteral("cmdNextTip"), 1), QRect(2370, 4020, 1035, 375));
    cmdNextTip[0] = placed(new QPushButton(QStringLiteral("&Next >"), this),
                           NamedControls::arrayMemberName(QStringLiteral("cmdNextTip"), 0), QRect(3465, 4020, 1035, 375));
    cmdOK = placed(new QPushButton(QStringLiteral("&Close"), this), QStringLiteral("cmdOK"),
                   QRect(4860, 4020, 1035, 375));
    // Enter presses Close unless another push button has the focus.
    cmdOK->setDefault(true);
    ScreenFit::keepInView(*this, {cmdNextTip[1], cmdNextTip[0], cmdOK});

    // index is captured by value, since the loop variable is gone by the time a button is clicked.
    for (int index : {0, 1})
        connect(cmdNextTip[index], &QPushButton::clicked, this, [this, index] { cmdNextTip_Click(index); });
    connect(cmdOK, &QPushButton::clicked, this, &frmTipofDay::cmdOK_Click);
    // Form_Load sets the check box, fills the labels and works on Picture1, so it has to follow
    // the creation of the controls.
    Form_Load();
    // Written at each click, never by the load.
    connect(chkLoadTipsAtStartup, &QCheckBox::clicked, this, [this] {
        // clicked arrives after the box has changed, so isChecked() is the new state. NoShow is
        // not updated: it keeps the value found at loading.
        modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, OptionsKey, SwitchName,
                                       chkLoadTipsAtStartup->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

frmTipofDay::~frmTipofDay()
{
    // Undoes the EdgeSubClass of Form_Load. Picture1 still exists here, because child widgets are
    // deleted only after this body, in the base class destructor.
    SmartEdge::EdgeUnSubClass(Picture1);
}

void frmTipofDay::cmdOK_Click()
{
    ProgramWindows::unload(this);
}

void frmTipofDay::reject()
{
    // A window on show closes towards the main window.
    wEffects::UnloadAnimation(this, ProgramWindows::mainWindow());
    // This hides the window, so the animation has to come before it.
    QDialog::reject();
}

void frmTipofDay::install()
{
    ProgramWindows::setLoader(TipOfDayWindow, [] { return new frmTipofDay; });
}

void frmTipofDay::Form_Load()
{
    const QString stored =
        modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, OptionsKey, SwitchName, QStringLiteral("1"));
    // Text that is not a whole number counts as switched on: " 0 " is trimmed and gives 0, "2"
    // counts as on, and "no" falls back to 1. A missing entry reads as "1".
    bool number = false;
    const int startup = stored.trimmed().toInt(&number);
    const int value = number ? startup : 1;
    NoShow = value == 0;
    chkLoadTipsAtStartup->setChecked(value != 0);

    // Must come before LoadTips, which picks its first tip through m_random; calling an empty
    // std::function throws.
    m_random = newRandomSource();

    // On failure Tips stays empty, so DisplayCurrentTip returns early and this message remains
    // even when Next or Previous is clicked.
    if (!LoadTips(AppPath::resourceFolder() + u'/' + TipsFile))
        lblTipText->setText(QStringLiteral("That the ") + TipsFile + QStringLiteral(" file was not found? ") +
                            QStringLiteral("\n\n") + QStringLiteral("Create a text file named ") + TipsFile +
                            QStringLiteral(" using a text editor with 1 tip per line. ") +
                            QStringLiteral("Then place it in the same directory as the application. "));
    SmartEdge::EdgeSubClass(Picture1, 5);
}

bool frmTipofDay::LoadTips(const QString &sFile)
{
    const QFileInfo info(sFile);
    // A hidden file is refused just like a missing one.
    if (sFile.isEmpty() || !info.isFile() || info.isHidden())
        return false;
    QFile file(sFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    // Cleared only once the file is open, so a failed call keeps the tips loaded earlier.
    Tips.clear();
    if (!text.isEmpty()) {
        // CR LF stands first in the pattern so that the pair counts as one break; with CR tried
        // first, each such line end would add an empty tip.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        // "a\r\nb\r\n" splits into "a", "b" and "", and the last is dropped, leaving two tips.
        // Blank lines in between stay as empty tips.
        QStringList lines = text.split(lineEnd);
        // The break after the last line ends it; it starts no further tip.
        if (lines.last().isEmpty())
            lines.removeLast();
        // Replaced after the split, so the breaks put in here stay inside their tip: "One<cr2>Two"
        // is one tip with a blank line in the middle.
        for (QString &line : lines)
            Tips << line.replace(QStringLiteral("<cr2>"), QStringLiteral("\r\n\r\n"));
    }
    // The empty label makes the next call choose at random instead of stepping on from CurrentTip.
    lblTipText->clear();
    cmdNextTip_Click(0);
    return true;
}

void frmTipofDay::cmdNextTip_Click(int Index)
{
    // Both directions wrap round: with 5 tips, Next goes from 5 to 1 and Previous from 1 to 5.
    const int count = int(Tips.size());
    if (Index == 0) {
        // The random number is below 1, so the result lies in 1 to count: with 4 tips, 0.0 gives 1
        // and 0.99 gives 4.96, cut to 4.
        if (lblTipText->text().isEmpty())
            CurrentTip = int(m_random() * count + 1);
        else
            CurrentTip = CurrentTip >= count ? 1 : CurrentTip + 1;
    } else {
        CurrentTip = CurrentTip <= 1 ? count : CurrentTip - 1;
    }
    DisplayCurrentTip();
}

void frmTipofDay::DisplayCurrentTip()
{
    // With no tips CurrentTip may be 0 or 1 and matches no entry, so this test must come before
    // the lookup.
    if (Tips.isEmpty())
        return;
    // CurrentTip starts at 1 and the list at 0: tip 3 of 12 is Tips.at(2), shown as "3/12".
    lblTipText->setText(Tips.at(CurrentTip - 1));
    lblTipCount->setText(QStringLiteral("%1/%2").arg(CurrentTip).arg(Tips.size()));
}
