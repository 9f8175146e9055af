/*
 * Lets a second start find the running instance and give it its command line. HandOverOrClaim()
 * drives this: it calls ClaimInstance(), which alternates between trying the instance's channel
 * and trying the lock, and then passes the text on with SendData(). The channel and the lock file
 * both take their paths from ApplicationProperty(), so every start must build the same name. The
 * process-wide lock outlives these calls, and TagWindow() on failure and UntagWindow() let go of
 * it.
 */
#include "program/store/singleinstance.h"

#include "platform/clock/clock.h"
#include "platform/system/filelock.h"
#include "platform/system/instancechannel.h"
#include "platform/system/nativename.h"

#include <QThread>
#include <QWidget>

namespace {

// How often a start that waits for a starting instance looks again.
constexpr unsigned long InstancePollMs = 20;

// Held from the start of the running instance until it ends (the system lets go of it
// when the process dies).
FileLock &instanceLock()
{
    // A function-local static, so the lock is created at first use and stays held after
    // ClaimInstance() returns.
    static FileLock lock;
    return lock;
}

QString instanceLockPath()
{
    return InstanceChannel::socketPath(modCommon::ApplicationProperty() + QStringLiteral(".lock"));
}

} // namespace

namespace modCommon {

QString ApplicationProperty()
{
    return QStringLiteral("PendrelApplication") + QStringLiteral("_APPLICATION");
}

InstanceServer *TagWindow(QWidget *hWnd)
{
    auto *channel = new InstanceServer(hWnd);
    if (channel->listen(InstanceChannel::socketPath(ApplicationProperty())))
        return channel;
    delete channel;
    instanceLock().unlock();
    return nullptr;
}

void UntagWindow(QWidget *hWnd)
{
    // The channel stops listening and its socket goes with it.
    delete hWnd->findChild<InstanceServer *>(QString(), Qt::FindDirectChildrenOnly);
    instanceLock().unlock();
}

std::unique_ptr<InstanceConnection> EnumerateWindows(QDeadlineTimer deadline)
{
    return InstanceConnection::open(InstanceChannel::socketPath(ApplicationProperty()), deadline);
}

InstanceClaim ClaimInstance(const QDateTime &until)
{
    const QString lockPath = instanceLockPath();
    const QDateTime giveUp = until.isValid() ? until : Clock::now().addSecs(modCommon::InstanceWaitSeconds);
    // Computed afresh at each call, so all waits share one end time. The clamp to 0 matters
    // because QDeadlineTimer takes -1 as "never expires".
    const auto left = [&giveUp] { return QDeadlineTimer(qMax<qint64>(0, Clock::now().msecsTo(giveUp))); };
    for (;;) {
        if (auto running = EnumerateWindows(left()))
            return {std::move(running), left(), false};
        // Only a lock held by another process keeps the loop going. With no path, with the lock
        // taken, or with a failed try that no other holder explains, this process goes on as the
        // instance.
        if (lockPath.isEmpty() || instanceLock().tryLock(lockPath, true) || !FileLock::heldElsewhere(lockPath))
            return {};
        if (Clock::now() >= giveUp)
            return {nullptr, {}, true};
        QThread::msleep(InstancePollMs);
    }
}

bool HandOverOrClaim(const QString &commandLine, bool &unreachable)
{
    // Fixed once, outside the loop, so that looking again after a lost instance does not start the
    // wait anew.
    const QDateTime giveUp = Clock::now().addSecs(InstanceWaitSeconds);
    for (;;) {
        InstanceClaim claim = ClaimInstance(giveUp);
        unreachable = claim.unreachable;
        if (!claim.running)
            return false;
        if (SendData(*claim.running, commandLine, 0, claim.handOverBy))
            return true;
        // Gone without taking it (it was ending): look again while there is time.
        if (!claim.running->closedByPeer() || Clock::now() >= giveUp) {
            // False with this flag set means an instance is there but did not answer; false with
            // it clear means this process runs as the program.
            unreachable = true;
            return false;
        }
    }
}

QString UnreachableInstanceText()
{
    return QStringLiteral("Pendrel is already running, but it has not taken this start's command for %1 seconds: "
                          "it is still starting or does not respond, or a message at its start waits for an answer. "
                          "Answer that message or end that Pendrel, then try again.")
        .arg(InstanceWaitSeconds);
}

bool SendData(InstanceConnection &hWndTo, const QString &sString, quint32 lData, QDeadlineTimer deadline)
{
    const QByteArray bytes = sString.isEmpty() ? QByteArray(1, '\0') : NativeName::encode(sString);
    return hWndTo.send(lData, bytes, deadline);
}

QString HandedOverText(const QByteArray &bytes)
{
    // The single zero byte SendData() sends for an empty text is found at index 0, so it reads
    // back as empty.
    const qsizetype zero = bytes.indexOf('\0');
    return NativeName::decode(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace modCommon
