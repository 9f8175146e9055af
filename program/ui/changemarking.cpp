/*
 * An edit on a host window goes through DoChanged, which sets the shared flag in RunState and then
 * has VerifyErrors run the one installed check. ChangedFlagSetAside borrows that same flag for
 * another window, and AskSave only puts the question.
 */
#include "program/ui/changemarking.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/shownname.h"
#include "program/store/modprofile.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/mmanipulatemsgbox.h"

#include <QString>

namespace modCommon {

namespace {
// The local static is built on first use, so a check can be installed even while other static
// objects are still being initialised.
ConfigurationCheck &configurationCheck()
{
    static ConfigurationCheck check;
    return check;
}
} // namespace

void setConfigurationCheck(ConfigurationCheck check)
{
    configurationCheck() = std::move(check);
}

bool VerifyErrors(QWidget *pForm, bool ShowMessage, bool SetFocus)
{
    // Calling an empty std::function throws, so it is tested first.
    return configurationCheck() && configurationCheck()(pForm, ShowMessage, SetFocus);
}

void RecheckConfiguration(QWidget *pForm)
{
    VerifyErrors(pForm, false, false);
}

void DoChanged(QWidget *pForm)
{
    if (RunState::OverrideChanged)
        return;
    RunState::ConfigChanged = true;
    RecheckConfiguration(pForm);
}

ChangedFlagSetAside::ChangedFlagSetAside() : m_saved(RunState::ConfigChanged)
{
    RunState::ConfigChanged = false;
    ++s_held;
}

ChangedFlagSetAside::~ChangedFlagSetAside()
{
    --s_held;
    RunState::ConfigChanged = m_saved;
}

} // namespace modCommon

namespace modFunctions {

int AskSave()
{
    return MManipulateMsgBox::MessageBox(
        ProgramWindows::mainWindow(),
        QStringLiteral("Do you wish to save changes to ") + ShownName::escaped(modProfile::ZVBFile) + u'?',
        MsgBoxStyle::YesNoCancel | MsgBoxStyle::Question, {}, true);
}

} // namespace modFunctions
