// The disc step of a run, which the CD page's run interface and its completion events
// reach through the main window.
#include "program/mainwindow/frmmain.h"

#include "program/disc/rundiscstep.h"

RunDiscStep &frmMain::CDStep()
{
    return *m_DiscStep;
}

bool frmMain::DoEraseCD()
{
    return CDStep().DoEraseCD(CDRWNativeWrite::Presence::AsTheRun);
}

bool frmMain::DoWriteCD()
{
    return CDStep().DoWriteCD();
}

void frmMain::CDRWOptions_WritingComplete(bool &Error)
{
    CDStep().CDRWOptions_WritingComplete(Error);
}

void frmMain::CDRWOptions_ErasingComplete(bool &Error)
{
    CDStep().CDRWOptions_ErasingComplete(Error);
}
