#pragma once

#include "platform/zip/zipeventpump.h"
#include "platform/zip/zipprogress.h"
#include "platform/zip/zipsettings.h"

#include <atomic>

class ZipEngine;

// The test of an archive: every entry is read back and its CRC (and, when encrypted,
// its password and authentication code) checked. A damaged entry is named in a
// warning and makes the result a failure.
class ZipTestOperation
{
public:
    ZipTestOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort);

    int run();

private:
    int testEntries(struct zip *archive);
    void warn(const QString &name, int warning);

    ZipEngine &m_engine;
    const ZipSettings &m_settings;
    const std::atomic_bool &m_abort;
    bool m_perFileEvents;
    ZipEventPump m_pump;
    ZipCounts m_counts;
    bool m_damaged = false;
};
