#pragma once

#include "platform/dialogs/dialogrunner.h"
#include "platform/profile/inifile.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/store/modprofile.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/wizard/frmappoptions.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testscheduleshare.h"

#include <QCoreApplication>
#include <QDialog>
#include <QSettings>
#include <gtest/gtest.h>

#include <functional>

// Tests that open the program's windows one after another: each starts without stored
// settings, with the main window's first panel sizes unset, its modal windows shown rather
// than run, no schedule store and the options dialog loadable, and leaves nothing of that.
class WindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings("Pendrel", "Pendrel").clear();
        // The panels' first sizes belong to the one main window of a process.
        using namespace modMainDisplayFunctions;
        PrevResizeToX = PrevResizeToY = PrevResizeX = PrevResizeY = 0;
        // Every modal window a test opens is shown, not run.
        TestDialogRunner::setHandler([](QDialog &) { return int(QDialog::Rejected); });
        TestScheduleShare::setScheduleStore({[](const QString &, bool) {}, [](IniFile &, QWidget *) {}});
        frmAppOptions::install();
    }
    void TearDown() override
    {
        RunState::EditingBackup = false;
        RunState::IsCollapsed = true;
        using namespace modMainDisplayFunctions;
        PrevResizeToX = PrevResizeToY = PrevResizeX = PrevResizeY = 0;
        TestDialogRunner::setHandler({});
        TestScheduleShare::setScheduleStore({});
        ProgramWindows::unload(ProgramWindows::find("frmAppOptions"));
        ProgramWindows::setLoader("frmAppOptions", {});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSettings("Pendrel", "Pendrel").clear();
    }
};

// One state of a window to look at, named for the failure message.
struct View
{
    QString name;
    std::function<void()> show;
};
