/*
 * Finds the General page by name under the given form and moves its temporary-file setting from 0
 * to 1, leaving any other value alone.
 */
#include "program/disc/enablecdwriting.h"

#include "program/settings/generaloptions.h"
#include "program/store/namedcontrols.h"

namespace modFunctions {

void EnableCDWriting(QWidget *pForm, bool pEnabled)
{
    if (pEnabled || !pForm)
        return;
    auto *general = qobject_cast<GeneralOptions *>(NamedControls::find(pForm, QStringLiteral("GeneralOptions")));
    if (general && general->PathforTemp() == 0)
        general->setPathforTemp(1);
}

} // namespace modFunctions
