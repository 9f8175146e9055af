/*
 * Shows a fixed-size about box whose background is a canvas image. The constructor builds the
 * controls and ends with Form_Load(), which fills in the texts, loads the clip and starts a timer.
 * The timer fires once and has the logo drawn; until that is over, InDrawLogo makes closeEvent()
 * and reject() refuse to close the box. Form_Unload() is reached from both closeEvent() and the
 * destructor, and a flag lets it release the clip only once.
 */
#include "program/wizard/frmabout.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/ole/olecolor.h"
#include "platform/system/systeminformation.h"
#include "program/mainwindow/frmsplash.h"
#include "program/mainwindow/mainwindowpictures.h"
#include "program/store/modregistry.h"
#include "program/store/programwindows.h"
#include "program/ui/animationcontrol.h"
#include "program/ui/animations.h"
#include "program/ui/designplace.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/modclosebtn.h"
#include "program/ui/modcredits.h"
#include "program/ui/screenfit.h"
#include "program/ui/sharedhelpers.h"
#include "program/ui/stringtable.h"
#include "program/ui/threedline.h"
#include "program/ui/weffects.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Serves both as the object name and as the name the loader is registered under, so the two cannot
// drift apart.
const QString AboutWindow = QStringLiteral("frmAbout");
// The heading's text in the string table: its design text.
constexpr int HeadingText = 114;
// The about box's clip.
constexpr int AboutClip = 104;

using DesignPlace::placed;

// An OLE colour has red in its lowest byte, then green, then blue: 4194304 is 0x400000, a dark
// blue and not a dark red.
QColor oleColour(quint32 value)
{
    return OleColors::toColor(OleColor(value));
}

// A heading whose text stands on a shadow one pixel down and to the right.
class ShadowedLabel : public QLabel
{
public:
    ShadowedLabel(const QString &text, const QColor &shadow, QWidget *parent)
        : QLabel(text, parent)
        , m_shadow(shadow)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Replaces QLabel's own painting, so the text is drawn plain, with the alignment as the
        // only layout flag.
        QPainter painter(this);
        if (autoFillBackground())
            painter.fillRect(rect(), palette().color(QPalette::Window));
        const QRect area = contentsRect();
        // The shadow goes first, so that the text lies over it where they overlap.
        painter.setPen(m_shadow);
        painter.drawText(area.translated(1, 1), int(alignment()), text());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, int(alignment()), text());
    }

private:
    QColor m_shadow;
};

// The operating system's version as the System Info button shows it.
QString systemVersion()
{
    const OsVersionInfo os = modFunctions::GetOS();
    // The bracket stays open until the end, to take in a service pack: "6.1 (Build 7601 - Service
    // Pack 1)", or "6.1 (Build 7601)" without one.
    QString text = QStringLiteral("%1.%2 (Build %3").arg(os.dwMajorVersion).arg(os.dwMinorVersion).arg(os.dwBuildNumber);
    // Keeps only what stands before the first null character, as the field may be padded after it.
    const QString servicePack = os.szCSDVersion.section(QChar(0), 0, 0).trimmed();
    if (!servicePack.isEmpty())
        text += QStringLiteral(" - ") + servicePack;
    return text + u')';
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(AboutWindow);
    // The classic dialog font of its design, whatever the desktop's font: the captions keep
    // their designed places.
    setFont(DesignPlace::classicFont(font()));
    setWindowTitle(QStringLiteral("About Pendrel"));
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(6075), Twips::toPixels(4770)));
    // The canvas and the version on it in the scheme's list colours, a pair that reads in
    // any scheme, light, dark or high contrast.
    m_canvas = QImage(size(), QImage::Format_RGB32);
    // A new QImage has undefined contents, so it must be filled before the first paint.
    m_canvas.fill(palette().color(QPalette::Base));

    // The coloured band down the left edge, the window's height.
    ctlFrame1 = placed(new QFrame(this), QStringLiteral("ctlFrame1"), QRect(0, 0, 1050, 4770));
    ctlFrame1->setFrameShape(QFrame::NoFrame);
    // Without this a plain child frame would not paint its palette's background, and the band
    // would not be seen.
    ctlFrame1->setAutoFillBackground(true);
    ctlFrame1->setPalette(QPalette(oleColour(14614527)));
    Image1 = placed(new QLabel(ctlFrame1), QStringLiteral("Image1"), QRect(225, 135, 600, 555));
    Image1->setScaledContents(true);
    Image1->setPixmap(MainWindowPictures::applicationPicture(Image1->height()));

    // The label first holds the string's number, "114", as its text; Form_Load() turns it into the
    // heading.
    lblDescription = placed(new ShadowedLabel(QString::number(HeadingText), oleColour(16761024), this),
                            QStringLiteral("lblDescription"), QRect(1080, 75, 2985, 390));
    lblDescription->setFont(DesignPlace::font(QStringLiteral("Times New Roman"), 15.75, false));
    QPalette heading = lblDescription->palette();
    heading.setColor(QPalette::WindowText, oleColour(4194304));
    lblDescription->setPalette(heading);

    lblVersion = placed(new QLabel(QStringLiteral("Version"), this), QStringLiteral("lblVersion"),
                        QRect(1110, 690, 2295, 225));
    // The Text role is the partner of the Base colour the canvas is filled with.
    lblVersion->setForegroundRole(QPalette::Text);
    Animation1 = placed(new AnimationControl(this), QStringLiteral("Animation1"), QRect(4695, 45, 1320, 1110));

    picLogo = placed(new QLabel(this), QStringLiteral("picLogo"), QRect(1065, 1275, 4080, 1155));
    picLogo->setPixmap(MainWindowPictures::logoPicture(picLogo->size()));
    // Stays hidden until tmrLogo_Timer() has finished drawing the logo.
    picLogo->hide();

    ThreedLine1 = placed(new ThreedLine(this), QStringLiteral("ThreedLine1"), QRect(1080, 3495, 4815, 30));
    cmdSysInfo = placed(new QPushButton(QStringLiteral("System Info..."), this), QStringLiteral("cmdSysInfo"),
                        QRect(3705, 4305, 1125, 375));
    // Wide enough for its caption in this desktop's font, growing to the left.
    const int needed = cmdSysInfo->sizeHint().width();
    // The difference is negative and moves only the left edge: a button 75 pixels wide that needs
    // 90 starts 15 further left and ends where it did.
    if (needed > cmdSysInfo->width())
        cmdSysInfo->setGeometry(cmdSysInfo->geometry().adjusted(cmdSysInfo->width() - needed, 0, 0, 0));
    cmdOK = placed(new QPushButton(QStringLiteral("&OK"), this), QStringLiteral("cmdOK"), QRect(4890, 4305, 1125, 375));
    cmdOK->setDefault(true);
    ScreenFit::keepInView(*this, {cmdSysInfo, cmdOK});

    tmrLogo = new QTimer(this);
    tmrLogo->setObjectName(QStringLiteral("tmrLogo"));
    // The drawing starts from the event loop, so it does not hold up the constructor.
    tmrLogo->setInterval(200);

    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(tmrLogo, &QTimer::timeout, this, &frmAbout::tmrLogo_Timer);

    // Must come last: it uses the labels, the animation control, the button and the timer made
    // above.
    Form_Load();
}

frmAbout::~frmAbout()
{
    // Covers a box that is destroyed without a close event.
    Form_Unload();
}

void frmAbout::install()
{
    // Registers only how a box is made; it is created without a parent when the loader is called.
    ProgramWindows::setLoader(AboutWindow, [] { return new frmAbout; });
}

void frmAbout::Form_Load()
{
    lblVersion->setText(frmSplash::VersionText());
    // Works once only, because it reads the number from the text it replaces. A string missing
    // from the table leaves the heading empty.
    lblDescription->setText(StringTable::LoadResString(lblDescription->text().toInt()).value_or(QString()));
    setWindowIcon(QIcon());
    modCommon::LoadVideo(Animation1, AboutClip);
    lblDescription->setAutoFillBackground(true);
    // Changes a copy of the label's palette, so the heading's text colour set in the constructor
    // is kept.
    QPalette white = lblDescription->palette();
    white.setColor(QPalette::Window, oleColour(16777215));
    lblDescription->setPalette(white);
    tmrLogo->start();
    cmdSysInfo->setToolTip(systemVersion());
}

void frmAbout::tmrLogo_Timer()
{
    // A QTimer repeats, so it is stopped before the drawing, which could otherwise be entered a
    // second time.
    tmrLogo->stop();
    InDrawLogo = true;
    modCloseBtn::EnableCloseButton(this, false);
    cmdOK->setEnabled(false);
    // The box may be deleted while DrawLogo() runs. The guarded pointer is then null, and no
    // member may be touched after that.
    QPointer<frmAbout> self = this;
    modCredits::DrawLogo(*this, m_canvas, *picLogo);
    if (!self)
        return;
    // Undoes the three locks set before the drawing; a new early return in between would leave the
    // box impossible to close.
    cmdOK->setEnabled(true);
    modCloseBtn::EnableCloseButton(this, true);
    InDrawLogo = false;
    picLogo->move(picLogo->x() + 1, picLogo->y());
    picLogo->show();
}

void frmAbout::StartSysInfo()
{
    if (!SystemInformation::start())
        MManipulateMsgBox::MessageBox(this, QStringLiteral("System Information Is Unavailable At This Time"),
                                      MsgBoxStyle::OKOnly | MsgBoxStyle::Critical, {}, true);
}

bool frmAbout::GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal)
{
    // Cleared first, so a caller finds an empty text whenever the result is false.
    KeyVal.clear();
    const RegistryKey key = RegistryKey::open(KeyRoot, KeyName);
    if (!key.isOpen())
        return false;
    QVariant value;
    if (modRegistry::QueryValueEx(key, SubKeyRef, value) != Registry::Success)
        return false;
    KeyVal = value.toString();
    // Registry strings may be stored with their closing null; one such character is taken off.
    if (KeyVal.endsWith(QChar(0)))
        KeyVal.chop(1);
    return true;
}

void frmAbout::cmdOK_Click()
{
    ProgramWindows::unload(this);
}

void frmAbout::Form_Unload()
{
    // The close event and the destructor can both come here for the same box.
    if (m_unloaded)
        return;
    m_unloaded = true;
    modCommon::UnLoadVideo(Animation1);
}

void frmAbout::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // The whole canvas is drawn at each repaint, behind the child controls.
    QPainter(this).drawImage(0, 0, m_canvas);
}

void frmAbout::closeEvent(QCloseEvent *event)
{
    // The logo's sweep cannot be broken off.
    if (InDrawLogo) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    Form_Unload();
    // For a visible dialog QDialog's handler calls reject(), so the clip is released before the
    // closing animation runs.
    QDialog::closeEvent(event);
}

void frmAbout::reject()
{
    // Every way of closing comes here: the closing animation towards the main window.
    if (InDrawLogo)
        return;
    // Must run before QDialog::reject(), which hides the window the animation starts from.
    wEffects::UnloadAnimation(this, ProgramWindows::mainWindow());
    QDialog::reject();
}
