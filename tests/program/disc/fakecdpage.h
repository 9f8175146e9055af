#pragma once

#include "program/store/modfreespace.h"
#include "program/store/optionpage.h"

#include <QStringList>

#include <functional>

// The CD options page as the run and the wizard see it: native writing, the disc
// settings and the writers; the writer test records what it is asked, CancelWrite and the
// disc step's calls are counted.
class FakeCDPage : public OptionPage, public CDRWDriveLetters, public CDRWNativeWrite
{
public:
    explicit FakeCDPage(QWidget *host) : OptionPage(host) { setObjectName(QStringLiteral("CDRWOptions")); }
    void LoadSettings(const QString &) override {}
    void SaveSettings(IniFile &) override {}
    void SetXZip(ZipEngine &) override {}
    bool Validate(bool, bool) override { return false; }
    void CallSetupInfoTips() override {}

    bool IsCDRWDriveLetter(const QString &device) const override
    {
        asked << device;
        return writers.contains(device);
    }
    int NativeWrite() const override { return nativeWrite; }
    void setNativeWrite(int value) override { nativeWrite = value; }
    int Autorun() const override { return autorun; }
    int UseJoliet() const override { return joliet; }
    int MultiSession() const override { return multiSession; }
    double DiscFreeBytes() const override { return discFree; }
    bool BurnProofSupported() const override { return burnProof; }
    void CancelWrite() override { ++cancels; }
    // The disc step: each call counted, answered by its hook when one is set.
    bool DoWriteCD() override
    {
        ++writes;
        return writeCD ? writeCD() : false;
    }
    bool DoEraseCD(Presence) override
    {
        ++erases;
        return eraseCD ? eraseCD() : true;
    }
    bool CheckCDRW() override
    {
        ++checks;
        return checkCDRW ? checkCDRW() : true;
    }
    // The next disc: erased when it holds data, as the run's first disc is.
    NextDisc TakeNextDisc() override
    {
        DoEraseCD(Presence::AsTheRun);
        return {};
    }

    QStringList writers;
    mutable QStringList asked;
    int nativeWrite = 0;
    int autorun = 0;
    int joliet = 1;
    int multiSession = 0;
    double discFree = 0;
    bool burnProof = true;
    int cancels = 0;
    std::function<bool()> writeCD;
    std::function<bool()> eraseCD;
    std::function<bool()> checkCDRW;
    int writes = 0;
    int erases = 0;
    int checks = 0;
};
