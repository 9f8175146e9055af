#include "program/store/programwindows.h"

#include <QApplication>
#include <QWidget>

namespace ProgramWindows {

QList<QWidget *> loaded()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && widget->objectName().startsWith(QStringLiteral("frm")))
            windows.append(widget);
    }
    return windows;
}

QWidget *find(const QString &name)
{
    for (QWidget *window : loaded()) {
        if (window->objectName() == name)
            return window;
    }
    return nullptr;
}

QWidget *mainWindow()
{
    return find(QStringLiteral("frmMain"));
}

} // namespace ProgramWindows
