#pragma once

#include "platform/dialogs/dialogrunner.h"
#include "program/mainwindow/frmmain.h"
#include "program/schedule/configurationlist.h"
#include "program/store/modprofile.h"
#include "program/store/modregistry.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "program/wizard/noticewindow.h"
#include "tests/program/mainwindow/absentpages.h"
#include "tests/program/schedule/scheduletestsupport.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTimer>

// A notice that only records what it was asked to show; the tests end it by raising its
// events.
class CountdownNotice : public NoticeWindow
{
public:
    CountdownNotice()
    {
        TipText = new QLabel(this);
        TipText->setObjectName("TipText");
    }
    void setTipText(const QString &text) override { TipText->setText(text); }
    void ShowTip() override { ++shown; }
    QLabel *TipText;
    int shown = 0;
};

// The main window with a spy for its run: a run starts and stays under way until the test
// ends it, as a real run keeps bBakNow set.
class ScheduledMain : public frmMain
{
public:
    void DoBackup() override
    {
        if (RunState::bBakNow)
            overlapped = true;
        runs << modProfile::ZVBFile;
        RunState::bBakNow = true;
    }
    void DoScheduled(qint16 Index) override
    {
        announced << Index;
        frmMain::DoScheduled(Index);
    }
    void QueueScheduled(qint16 Index) override
    {
        queued << Index;
        frmMain::QueueScheduled(Index);
    }
    // The end of the run, as far as the scheduler sees it.
    void endRun()
    {
        RunState::bBakNow = false;
        RunState::InScheduled = false;
    }

    QStringList runs;
    QList<qint16> announced, queued;
    bool overlapped = false;
};

// A main window over a folder of configurations, on a fixed clock in London time.
class ScheduleHostTest : public ScheduleTest
{
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        QSettings("Pendrel", "Pendrel").clear();
        QDir(ConfigurationList::folder()).removeRecursively();
        QDir().mkpath(ConfigurationList::folder());
        NoticeWindow::setFactory([this] {
            notice = new CountdownNotice;
            return notice.data();
        });
        TestDialogRunner::setHandler([this](QDialog &) {
            ++boxes;
            return 1;
        });
        setNow("2026-03-10 09:00:00");
        window = new ScheduledMain;
        // The tests tick the scheduler themselves.
        window->tmrSchedule->stop();
        addAbsentPages(window->TabPage(frmMain::TabOptions));
    }

    void TearDown() override
    {
        for (bool *flag : {&RunState::bBakNow, &RunState::InScheduled, &RunState::EditingBackup,
                           &RunState::ConfigChanged})
            *flag = false;
        RunState::LastConfig = 0;
        modProfile::ZVBFile.clear();
        delete notice;
        delete window;
        NoticeWindow::setFactory({});
        TestDialogRunner::setHandler({});
        QSettings("Pendrel", "Pendrel").clear();
        // The configurations written here are no other test's.
        QDir(ConfigurationList::folder()).removeRecursively();
        ScheduleTest::TearDown();
    }

    static QString pathOf(const QString &name) { return ConfigurationList::folder() + '/' + name + ".ZVB"; }

    static void write(const QString &name, const QString &text)
    {
        QFile file(pathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    // A daily schedule at a time of day.
    static QString daily(const QString &at, bool required, const QString &status = "OK",
                         const QString &lastSuccessful = {}, const QString &moreWhen = {})
    {
        QString text = "[Backup]\nStatus=" + status + "\n[When]\n" + moreWhen;
        if (!lastSuccessful.isEmpty())
            text += "LastSuccessful=" + lastSuccessful + "\n";
        return text + "OptManual=False\nOptAlways=True\nAlwaysAt=" + at + "\nDaily=1\nDays=0\nRequired=" +
               (required ? "1" : "0") + "\n[Destination]\nBaseDir=/backup\nFileName=a.zip\n";
    }

    static void setOption(const QString &name, const QString &value)
    {
        modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", name, value);
    }

    QTreeWidgetItem *row(const QString &name) const { return window->lvConfig->itemByKey(name + '.'); }
    int position(const QString &name) const { return window->lvConfig->indexOfTopLevelItem(row(name)) + 1; }

    QPointer<ScheduledMain> window;
    QPointer<CountdownNotice> notice;
    int boxes = 0;
};
