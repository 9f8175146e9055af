/*
 * Builds a design file's path from the window's and the bar's name, and hands the bar its
 * properties only once the whole file has been accepted as a property bag.
 */
#include "program/ui/storeddesign.h"

#include "platform/ole/propertybag.h"
#include "platform/system/apppath.h"
#include "shortcutbar/control/ctxbrenlow.h"

#include <QFile>

#include <exception>

namespace StoredDesign {

QString path(const QString &windowName, const QString &barName)
{
    return AppPath::resourceFolder() + QStringLiteral("/designs/%1.%2.bag").arg(windowName, barName);
}

bool load(ctxBrenlow &bar, const QString &windowName, const QString &barName)
{
    QFile file(path(windowName, barName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    PropertyBag bag;
    try {
        bag.setContents(file.readAll());
    } catch (const std::exception &) {
        return false;
    }
    // This stands outside the try, so an exception thrown while the bar reads goes to the caller.
    bar.ReadProperties(bag);
    return true;
}

} // namespace StoredDesign
