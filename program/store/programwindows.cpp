#include "program/store/programwindows.h"

#include <QApplication>
#include <QHash>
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

namespace {
QHash<QString, Loader> &loaders()
{
    static QHash<QString, Loader> installed;
    return installed;
}
} // namespace

void setLoader(const QString &name, Loader loader)
{
    if (loader)
        loaders().insert(name, std::move(loader));
    else
        loaders().remove(name);
}

QWidget *load(const QString &name)
{
    if (QWidget *loaded = find(name))
        return loaded;
    const auto loader = loaders().constFind(name);
    if (loader == loaders().constEnd())
        return nullptr;
    QWidget *window = (*loader)();
    if (window)
        window->setObjectName(name);
    return window;
}

void unload(QWidget *window)
{
    if (!window)
        return;
    window->close();
    window->deleteLater();
}

} // namespace ProgramWindows
