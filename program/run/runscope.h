#pragma once

#include "platform/zip/zipsettings.h"

#include <QPointer>

class RunDiscStep;
class ZipEngine;

// What one run of the main window sets up outside the window's own run members: the zip
// engines' sources and options (with the archive path and the files left out), the
// run's destination folder and archive path, the folder of its own a natively written
// archive was made in (which goes with the scope when nothing is left in it), and the
// disc step's parts and files. The
// window holds one scope from the start of a run to its end, however the run ends
// (refused before it wrote anything, failed, cancelled or done); the scope's end gives
// all of it back, the engines to the settings they had before the run. So no run starts
// with what a former one left: not its sources, not its options, not its parts.
class RunScope
{
public:
    RunScope(ZipEngine &zip, ZipEngine &preview, RunDiscStep &disc);
    ~RunScope();
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

private:
    // An engine and the settings it had before the run.
    struct Held
    {
        QPointer<ZipEngine> engine;
        ZipSettings before;
    };
    static Held hold(ZipEngine &engine);
    static void giveBack(const Held &held);

    Held m_Zip;
    Held m_Preview;
    RunDiscStep &m_Disc;
};
