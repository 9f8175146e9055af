/*
 * Builds the start-up window in its constructor from fixed places in twips, then leaves a timer or
 * a key to close it. The pictures and captions are laid straight on the window, apart from one
 * picture that sits inside its box, and the border frame is raised over them last. The timer's
 * tick and a key that carries text both end in Unload, and closing also deletes the window.
 */
#include "program/mainwindow/frmsplash.h"

#include "program/mainwindow/mainwindowpictures.h"
#include "program/ui/designplace.h"
#include "program/ui/screenfit.h"
#include "program/ui/twips.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int SplashWidth = 5730;
constexpr int SplashHeight = 2640;
// The band down the left edge and the picture box on it.
const QColor BandColour(0xFF, 0xFF, 0xDE);

// Each measure is converted on its own, so rounding can put a right or bottom edge a pixel away
// from that edge converted as one number.
QRect twipsRect(int left, int top, int width, int height)
{
    return {Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height)};
}

QLabel *smallLabel(QWidget *parent, const char *name, const QString &text, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(DesignPlace::font(QStringLiteral("Arial"), 8.25, false));
    label->setGeometry(twipsRect(3675, top, 2040, 210));
    return label;
}

} // namespace

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // The classic dialog font of its design, whatever the desktop's font: the captions keep
    // their designed places.
    setFont(DesignPlace::classicFont(font()));
    // Closing deletes the object, so it must be created with new, and pointers to it must not be
    // used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(SplashWidth), Twips::toPixels(SplashHeight)));
    setAutoFillBackground(true);
    setPalette(QPalette(palette().color(QPalette::Base)));
    setBackgroundRole(QPalette::Base);
    // A frameless window draws no border of its own: the fixed single border.
    auto *border = new QFrame(this);
    border->setFrameShape(QFrame::Box);
    border->setGeometry(rect());

    auto *ctlFrame1 = new QFrame(this);
    ctlFrame1->setObjectName(QStringLiteral("ctlFrame1"));
    ctlFrame1->setAutoFillBackground(true);
    // A palette made from one colour uses it for the window background too, which is what the
    // automatic fill paints.
    ctlFrame1->setPalette(QPalette(BandColour));
    // The band down the left edge, the window's height.
    ctlFrame1->setGeometry(twipsRect(0, 0, 1050, SplashHeight));

    auto *Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twipsRect(165, 120, 810, 735));
    auto *Image1 = new QLabel(Picture1);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Counted from Picture1: on the window the picture starts at 165 + 60 = 225 and 120 + 30 = 150
    // twips.
    Image1->setGeometry(twipsRect(60, 30, 600, 555));
    // The picture is a square with the label's height as its side, so the geometry has to be set
    // first.
    Image1->setPixmap(MainWindowPictures::applicationPicture(Image1->height()));

    auto *Picture2 = new QLabel(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    const QRect logo = twipsRect(3600, 90, 2070, 600);
    Picture2->setPixmap(MainWindowPictures::logoPicture(logo.size()));
    Picture2->setGeometry(logo);

    lblTitle = new QLabel(QStringLiteral("Pendrel"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(DesignPlace::font(QStringLiteral("Verdana"), 21.75, true));
    lblTitle->setGeometry(twipsRect(570, 990, 2655, 585));
    auto *shadow = new QGraphicsDropShadowEffect(lblTitle);
    shadow->setColor(QColor(0xC0, 0xC0, 0xC0));
    shadow->setOffset(3, 3);
    shadow->setBlurRadius(0);
    lblTitle->setGraphicsEffect(shadow);

    lblVersion = new QLabel(VersionText(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(twipsRect(3675, 1410, 2040, 255));

    smallLabel(this, "lblNotice1", QStringLiteral("Backups of your files,"), 1650);
    smallLabel(this, "lblNotice2", QStringLiteral("made while you work."), 1860);
    QLabel *address = smallLabel(this, "lblAddress", QStringLiteral("Press any key"), 2265);
    QFont underlined = address->font();
    underlined.setUnderline(true);
    address->setFont(underlined);
    address->setStyleSheet(QStringLiteral("color: #0000C0"));

    border->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The frame was created first and would lie under the later children; on top of them, it has
    // to let the mouse through.
    border->raise();

    // Centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &frmSplash::Unload);
    Timer1->start();
}

QString frmSplash::VersionText()
{
    // Each arg fills the lowest marker left, so 2, 1 and 0 give "Version 2.1.0".
    return QStringLiteral("Version %1.%2.%3")
        .arg(PENDREL_VERSION_MAJOR)
        .arg(PENDREL_VERSION_MINOR)
        .arg(PENDREL_VERSION_PATCH);
}

void frmSplash::keyPressEvent(QKeyEvent *event)
{
    // Shift or an arrow key carries no text and goes on to the base class.
    if (!event->text().isEmpty())
        Unload();
    else
        QWidget::keyPressEvent(event);
}

void frmSplash::Unload()
{
    // Stopped first, so that no later tick calls Unload again before the window is deleted.
    Timer1->stop();
    close();
}
