// The main window's icon in the notification area.
#include "platform/controls/commandframe.h"
#include "platform/desktop/trayicon.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/mainwindowpictures.h"

#include <QAction>
#include <QMenu>

void frmMain::ConnectTray()
{
    QList<QIcon> frames;
    for (int frame = 0; frame < MainWindowPictures::TrayFrameCount; ++frame)
        frames << QIcon(MainWindowPictures::trayFrame(frame, 32));
    Tray1->setFrames(frames);

    QMenu *menu = DSXP->Commands(QStringLiteral("mnuSysTray"))->menu();
    Tray1->setMenu(menu);
    // Restore is offered while the window is away, minimised or hidden: a desktop whose
    // icon only opens the menu has no other way to bring it back.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        DSXP->Commands(QStringLiteral("miSRestore"))->setEnabled(isMinimized() || !isVisible());
    });
    // The desktop reports no pointer over the icon: the tip follows every caption.
    Tray1->setToolTip(windowTitle());
    connect(this, &QWidget::windowTitleChanged, Tray1, &TrayIcon::setToolTip);
    connect(Tray1, &TrayIcon::MouseUp, this, &frmMain::Tray1_MouseUp);
}

void frmMain::Tray1_MouseUp(int Button)
{
    if (Button == 1)
        RestoreWindow();
}

void frmMain::RestoreWindow()
{
    Tray1->setMinimized(false);
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
