#include "program/ui/applicationoptions.h"

#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"

#include <QWidget>

namespace modCommon {

std::optional<int> ApplicationOptionsCheck(const QString &box)
{
    QWidget *dialog = ProgramWindows::find(QStringLiteral("frmAppOptions"));
    if (!dialog)
        return std::nullopt;
    // The box is the page's own control, out of reach of the dialog's collection.
    const QWidget &page = NamedControls::require(dialog, QStringLiteral("ApplicationOptions"));
    return NamedControls::checkValue(NamedControls::require(&page, box));
}

} // namespace modCommon
