#include "program/store/mainwindowlink.h"

#include "program/store/programwindows.h"

#include <QWidget>

MainWindowLink *MainWindowLink::find()
{
    return dynamic_cast<MainWindowLink *>(ProgramWindows::mainWindow());
}
