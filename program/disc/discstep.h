#pragma once

#include <QString>

// The disc step of a run (checking the writer and the disc, erasing, writing): the CD
// options page hands the run's calls to the step installed here.
class DiscStep
{
public:
    virtual ~DiscStep() = default;
    virtual bool CheckCDRW() = 0;
    virtual bool DoEraseCD() = 0;
    virtual bool DoWriteCD() = 0;

    // The installed step; null while none is.
    static DiscStep *installed();
    // Installs the step; null removes it.
    static void install(DiscStep *step);
};

// What the disc step of a run reads of the CD options page ("CDRWOptions") besides the
// native-writing settings the run reads (CDRWNativeWrite). Box values are 0 off, 1 on.
class CDRWStepPage
{
public:
    virtual ~CDRWStepPage() = default;
    // The engine index of the chosen writer; -1 when the engine refused it.
    virtual qint16 Device() const = 0;
    virtual int FinalizeDisc() const = 0;
    virtual QString VolIdentifier() const = 0;
    virtual int TestWrite() const = 0;
    virtual int Eject() const = 0;
    // 0 a complete comparison, 1 a fast one.
    virtual qint16 Verify() const = 0;
    // The disc must carry a volume label beginning with OnlyWriteText.
    virtual int OnlyWriteCK() const = 0;
    virtual QString OnlyWriteText() const = 0;
    // Ejects and reloads the disc, then waits until it can be read; false when it did not
    // become readable (the verification then fails).
    virtual bool ReloadCD() = 0;
};
