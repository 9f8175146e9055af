#include "program/store/namecheck.h"

#include "platform/desktop/xdgfolders.h"
#include "platform/dialogs/msgboxstyle.h"
#include "program/ui/mmanipulatemsgbox.h"

namespace NameCheck {

bool IsPlainName(QWidget *owner, const QString &sName)
{
    if (XdgFolders::isPlainFileName(sName))
        return true;
    MManipulateMsgBox::MessageBox(owner,
                                  u'"' + sName +
                                      QStringLiteral("\" cannot be used as a name.  A name cannot contain \"/\" "
                                                     "and cannot be \".\" or \"..\"."),
                                  MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation, {}, true);
    return false;
}

} // namespace NameCheck
