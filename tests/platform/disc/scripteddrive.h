#pragma once

#include "platform/disc/discdrive.h"
#include "tests/testmain/testdiscbackend.h"

#include <atomic>
#include <utility>

// A drive that does what its script says: what no pseudo-drive does (a medium that never
// becomes ready, an open session, a device error).
struct DriveScript
{
    DiscMedium medium;
    // Polls a write or erase spends in the writing state before it ends.
    int busyPolls = 3;
    // The states a write's polls see after those, one poll each, before it ends.
    QList<DiscDriveState> closing;
    // How an operation ends when it is not cancelled.
    DiscOutcome outcome{true, 0, {}};
    // The drive writes re-writable discs.
    bool writesRewritable = true;
    // What happened.
    std::atomic<int> grabs{0};
    int writes = 0;
    int erases = 0;
    int quickErases = 0;
    int closes = 0;
    int ejects = 0;
};

class ScriptedDrive : public DiscDrive
{
public:
    ScriptedDrive(const DiscDevice &device, DriveScript &script)
        : DiscDrive(device)
        , m_script(script)
    {
    }

    DiscMedium medium() const override { return m_script.medium; }
    QString vendor() const override { return device().vendor; }
    QString product() const override { return device().product; }
    bool writesRewritable() const override { return m_script.writesRewritable; }
    void eject() override { ++m_script.ejects; }

    // A close that succeeds leaves the last session closed.
    bool startClose(bool) override
    {
        if (m_script.medium.lastSessionState != 1)
            return false;
        ++m_script.closes;
        m_closingSession = true;
        m_closing.clear();
        return start(DiscDriveState::ClosingSession);
    }

    Iso_Image *importSession() override { return nullptr; }

    bool startImageWrite(Iso_Image *, const DiscWriteSettings &, QString *) override
    {
        ++m_script.writes;
        m_closing = m_script.closing;
        return start(DiscDriveState::Writing);
    }

    bool startFileWrite(int, qint64, const DiscWriteSettings &, QString *) override
    {
        ++m_script.writes;
        m_closing = m_script.closing;
        return start(DiscDriveState::Writing);
    }

    void startErase(bool quick) override
    {
        ++m_script.erases;
        m_script.quickErases += quick ? 1 : 0;
        m_closing.clear();
        start(DiscDriveState::Erasing);
    }

    DiscDriveState state(DiscProgress *progress) override
    {
        if (m_left <= 0)
            return m_closing.isEmpty() ? DiscDriveState::Idle : m_closing.takeFirst();
        --m_left;
        if (progress)
            *progress = {1, 100, 100 - m_left, 50, 30};
        return m_busy;
    }

    void cancel() override
    {
        m_cancelled = true;
        m_left = 0;
        m_closing.clear();
    }

    DiscOutcome finish(bool) override
    {
        if (m_cancelled)
            return {false, 0, {}};
        if (std::exchange(m_closingSession, false) && m_script.outcome.ok)
            m_script.medium.lastSessionState = 3;
        return m_script.outcome;
    }

private:
    bool start(DiscDriveState busy)
    {
        m_busy = busy;
        m_left = m_script.busyPolls;
        m_cancelled = false;
        return true;
    }

    DriveScript &m_script;
    DiscDriveState m_busy = DiscDriveState::Writing;
    int m_left = 0;
    bool m_cancelled = false;
    bool m_closingSession = false;
    QList<DiscDriveState> m_closing;
};

// One scripted drive, "/dev/scripted0", listed while the backend is installed.
class ScriptedBackend : public DiscBackend
{
public:
    ScriptedBackend() { TestDiscBackend::install(this); }
    ~ScriptedBackend() override { TestDiscBackend::install(nullptr); }
    ScriptedBackend(const ScriptedBackend &) = delete;
    ScriptedBackend &operator=(const ScriptedBackend &) = delete;

    QList<DiscDevice> scan() override
    {
        DiscDevice device;
        device.address = QStringLiteral("scripted:0");
        device.identity = QStringLiteral("/dev/scripted0");
        device.vendor = QStringLiteral("SCRIPTED");
        device.product = QStringLiteral("DRIVE");
        return {device};
    }

    std::unique_ptr<DiscDrive> grab(const DiscDevice &device, QString *) override
    {
        ++script.grabs;
        return std::make_unique<ScriptedDrive>(device, script);
    }

    DriveScript script;
};
