#include "program/store/namecheck.h"

#include "platform/desktop/xdgfolders.h"
#include "platform/dialogs/msgboxstyle.h"
#include "program/ui/mmanipulatemsgbox.h"

namespace NameCheck {

bool IsPlainName(QWidget *owner, const QString &sName, const QString &sRefusal)
{
    // A name of blanks only would make a row that shows nothing.
    if (XdgFolders::isPlainFileName(sName) && !sName.startsWith(u'.') && !sName.trimmed().isEmpty())
        return true;
    const QString refusal = !sRefusal.isEmpty()
        ? sRefusal
        : u'"' + sName + QStringLiteral("\" cannot be used as a name.  A name cannot contain \"/\" or begin with \".\".");
    MManipulateMsgBox::MessageBox(owner, refusal, MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation, {}, true);
    return false;
}

} // namespace NameCheck
