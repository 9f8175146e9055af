#pragma once

#include "platform/disc/discengine.h"
#include "program/disc/rundiscstep.h"
#include "program/disc/modcdops.h"
#include "program/mainwindow/frmmain.h"
#include "tests/program/run/runwindow.h"

// A CD page that writes: the run's stand-in page with a real disc engine as its writer
// ("m_CDWriterXP"), whose run interface goes to the main window's disc step as the
// real page's does, and the settings the step reads.
class DiscPage : public FakeCDPage, public CDRWStepPage
{
public:
    explicit DiscPage(frmMain *main) : FakeCDPage(main->TabPage(frmMain::TabOptions))
    {
        engine = new DiscEngine(this);
        engine->setObjectName(QStringLiteral("m_CDWriterXP"));
        nativeWrite = 1;
        writeCD = [main] { return main->DoWriteCD(); };
        eraseCD = [main] { return main->DoEraseCD(); };
        checkCDRW = [] { return modFunctions::CheckCDRW(); };
    }

    // Chooses the writer with that identity (a pseudo-drive's file).
    void select(const QString &identity)
    {
        for (int i = 0; i < engine->DeviceCount(); ++i) {
            if (engine->DeviceDriveLetter(i) == identity) {
                device = i;
                engine->SelectDevice(i);
            }
        }
    }

    double DiscFreeBytes() const override { return double(DiscEngine::BlocksToBytes(engine->FreeBlocks(1))); }
    bool BurnProofSupported() const override { return engine->BurnProofSupported(); }
    void CancelWrite() override
    {
        ++cancels;
        engine->CancelWrite();
    }

    qint16 Device() const override { return qint16(device); }
    int FinalizeDisc() const override { return finalize; }
    QString VolIdentifier() const override { return volume; }
    int TestWrite() const override { return testWrite; }
    int Eject() const override { return eject; }
    qint16 Verify() const override { return qint16(verify); }
    int OnlyWriteCK() const override { return onlyWrite; }
    QString OnlyWriteText() const override { return onlyWriteText; }
    bool ReloadCD() override
    {
        ++reloads;
        return modCDOps::ReloadCD(*engine, engine->DeviceDriveLetter(device), reloadTimes);
    }

    DiscEngine *engine = nullptr;
    int device = -1;
    int finalize = 0;
    QString volume = QStringLiteral("Pendrel");
    int testWrite = 0;
    int eject = 0;
    int verify = 0;
    int onlyWrite = 0;
    QString onlyWriteText;
    int reloads = 0;
    // Short: a scripted drive's disc is never readable.
    modCDOps::ReloadTimes reloadTimes{0, 50, 500};
};
