#pragma once

#include "program/store/modfreespace.h"

// The disc step of a run (checking the writer and the disc, erasing, writing): the CD
// options page hands the run's calls to the step installed here.
class DiscStep
{
public:
    virtual ~DiscStep() = default;
    virtual bool CheckCDRW() = 0;
    virtual bool DoEraseCD(CDRWNativeWrite::Presence presence) = 0;
    virtual bool DoWriteCD() = 0;
    virtual CDRWNativeWrite::NextDisc TakeNextDisc() = 0;
    // Whether the file the disc's last session holds at `imagePath`, where the run puts a
    // file of its own, is one the configuration's runs wrote and its record still owns: a
    // run with nobody there to ask replaces no other.
    virtual bool OwnsImported(const QString &imagePath) const = 0;

    // The installed step; null while none is.
    static DiscStep *installed();
    // Installs the step; null removes it.
    static void install(DiscStep *step);
};
