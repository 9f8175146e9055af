/*
 * These are the parts of name lookup that do not depend on the control's type; the find templates
 * build array member names here and raise their failure here.
 */
#include "program/ui/namedcontrols.h"

#include "platform/ole/componenterror.h"

#include <QApplication>

namespace NamedControls {

namespace {
// The number the classic control collections raise for an unknown control name.
constexpr long ControlNotFound = 730;
} // namespace

QString arrayMemberName(const QString &name, int index)
{
    return name + u'_' + QString::number(index);
}

QWidget *topLevelWindow(const QString &name)
{
    const auto windows = QApplication::topLevelWidgets();
    // Hidden windows are found too. When several share a name, the first in Qt's list is returned.
    for (QWidget *window : windows) {
        if (window->objectName() == name)
            return window;
    }
    return nullptr;
}

void raiseNotFound(const QWidget *window, const QString &name)
{
    // find also comes here with a null window, which has no name to report.
    const QString owner = window ? window->objectName() : QStringLiteral("(no window)");
    throw ComponentError(ControlNotFound,
                         QStringLiteral("Control '%1' not found on %2").arg(name, owner),
                         QStringLiteral("NamedControls"));
}

} // namespace NamedControls
