#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>
#include <memory>

class InstanceConnection;
class InstanceServer;
class QWidget;

// One instance of the program works at a time: the running instance holds the instance
// lock from its start and marks itself once it can take hand-overs; a second start hands
// its command line to it and ends.
namespace modCommon {

// The mark's name: "PendrelApplication" followed by "_APPLICATION".
QString ApplicationProperty();

// Marks hWnd's process as the running instance. From then on a second start hands its
// command line to the returned channel, which lives as long as hWnd; the window connects
// to its received signal. Null when the mark cannot be set: another instance holds it,
// or the user has no runtime folder. A process that cannot be marked lets go of the
// instance lock, so that a later start does not wait for it.
InstanceServer *TagWindow(QWidget *hWnd);

// Takes the mark off hWnd's process and lets go of the instance lock, as the program
// begins to end (before any slower clean-up): a start from then on runs as the program
// itself. A hand-over being handled is answered as taken.
void UntagWindow(QWidget *hWnd);

// The marked running instance, or null when there is none or it does not answer by
// deadline.
std::unique_ptr<InstanceConnection> EnumerateWindows(QDeadlineTimer deadline = QDeadlineTimer::Forever);

// How long a start waits for a running instance to take its command line, by the
// program's clock: for one that holds the instance lock but does not take hand-overs yet,
// and for one that takes the connection but does not answer (stopped or hung). At log-on
// on a busy machine an instance can take well over ten seconds before it listens: a start
// made then waits for it quietly rather than call it unreachable.
inline constexpr qint64 InstanceWaitSeconds = 30;

// What a start found.
struct InstanceClaim
{
    // The running instance to hand the command line to; null when this process is the
    // instance, or when none could be reached.
    std::unique_ptr<InstanceConnection> running;
    // When the hand-over to running has to be done: InstanceWaitSeconds after the start
    // began to look for it.
    QDeadlineTimer handOverBy;
    // An instance holds the lock but took no hand-over within InstanceWaitSeconds: it is
    // still starting, or held at its start (by a message that waits for an answer).
    bool unreachable = false;
};

// Makes this process the running instance for as long as it lives, or finds the one that
// runs. An instance that is still starting holds the lock before it is marked: the call
// then waits until it is marked, or has ended and this process takes its place, or
// InstanceWaitSeconds have gone by (from giveUp less InstanceWaitSeconds: by default,
// from the call). Without a runtime folder, or a lock that cannot be made, the process
// runs as an instance of its own.
InstanceClaim ClaimInstance(const QDateTime &giveUp = {});

// Hands the command line to the running instance, or makes this process the instance:
// true when it was handed over (this process then ends). An instance that goes away
// before it takes the command line (it was ending) is looked for again: the start then
// runs as the program. `unreachable` is set when an instance holds on but took nothing
// in InstanceWaitSeconds.
bool HandOverOrClaim(const QString &commandLine, bool &unreachable);

// What a start says when the running instance could not be reached.
QString UnreachableInstanceText();

// Hands sString to hWndTo as the file system's bytes (NativeName: a name's bytes that are
// not UTF-8 travel as they are), without a terminating zero (a single zero byte for an
// empty text), with lData as the message's number. True once the running instance has
// handled it; false when it went away without answering, or had not answered by
// deadline.
bool SendData(InstanceConnection &hWndTo, const QString &sString, quint32 lData,
              QDeadlineTimer deadline = QDeadlineTimer::Forever);

// The text that handed-over bytes carry, read as NativeName reads names, ending before
// the first zero byte.
QString HandedOverText(const QByteArray &bytes);

} // namespace modCommon
