#pragma once

#include "tests/testmain/testenvironment.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

#include <sys/types.h>

// The built program as a child process in a world of its own: its program folder, home,
// configuration, runtime and temporary folders lie in a folder of their own, which an ordinary
// user owns when the tests run as root (the child then runs as that user, so that file
// permissions hold for it). Configurations are written into its program folder; a
// scheduled one falls due as the program starts, and the program's own scheduler runs
// it unattended.
class ChildProgram
{
public:
    // `user`: the ordinary user the child runs as when the tests run as root.
    explicit ChildProgram(uid_t user = TestEnvironment::OrdinaryUserId);
    ~ChildProgram();
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    // Why the child cannot run here; empty when it can.
    QString unusable() const;
    // Whether the child runs as the ordinary user (the tests run as root).
    static bool asOrdinaryUser();

    // A folder in the child's world, made and given to the child's user.
    QString folder(const QString &relative) const;
    // Gives a path to the child's user (a file, or a folder with all it holds).
    void handOver(const QString &path) const;

    // The configuration's file in the child's program folder.
    QString configuration(const QString &name) const;
    // Writes a configuration that takes `sources`, writes `fileName` to `destination`
    // with the existing-file action and Keep last, has never run and falls due as the
    // program starts; `more` is added (further sections).
    void writeScheduled(const QString &name, const QStringList &sources, const QString &destination,
                        const QString &fileName, int ifExist, int keepLast, const QString &more = {}) const;
    // Makes the configuration due at the next start again, as never run, with its last
    // successful run as it is.
    void makeDue(const QString &name) const;
    // Makes the configuration run only when started by hand: a start of the program runs
    // nothing.
    void byHandOnly(const QString &name) const;
    // Makes the configuration's runs write their log to `runLog`.
    void logRunsTo(const QString &name, const QString &runLog) const;

    // No file of the program started next may grow beyond the size (as under ulimit -f).
    void limitFileSize(qint64 bytes) { m_fileSizeLimit = bytes; }
    // Why system calls of the program cannot be made to fail here; empty when they can.
    static QString cannotInjectFaults();
    // The program started next runs under strace with these options, which make chosen
    // system calls fail or end the program (-P path, -e inject=…); empty: none. strace
    // matches a path as the call gives it: a file the program reaches through its
    // folder's descriptor (the run's archives, journals and hidden names) is matched by
    // its name alone.
    void injectFaults(const QStringList &straceOptions) { m_faults = straceOptions; }
    // Whether the program has ended (by itself, or by an injected signal); strace may
    // still wait for what the program started.
    bool ended() const;

    // Starts the program as at log-on (/autostart); false when it did not start.
    bool start();
    // Starts the program as a user does, without arguments; false when it did not start.
    bool startByHand();
    // Starts another Pendrel with the arguments in this world, beside the one start()
    // made, into process; false when it did not start.
    bool startAnother(QProcess &process, const QStringList &arguments) const;
    // The programs started next stop before they begin (as by SIGSTOP), each until
    // letGo() lets them all go on at one moment: starts that come together.
    void holdStarts() { m_holdStarts = true; }
    // Waits until the program start() made and the other processes stand stopped at their
    // start, then lets them all go on; false when one did not stop.
    bool letGo(const QList<QProcess *> &others);
    // Whether the program start() made still runs.
    bool running();
    // Sends the program start() made a signal (SIGSTOP holds it, SIGCONT lets it go on).
    void signal(int number);
    // Sets a variable of the environment of the programs started next.
    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }
    // The programs started next are the built program's copy (or second name) at `path`,
    // as a user who runs it from a folder of his own: its folder is the one beside the
    // executable. Empty: the built program itself.
    void setExecutable(const QString &path) { m_executable = path; }
    // The built program.
    static QString builtProgram();
    // The programs started next run under the umask, as in a session that sets it (002 where
    // each user has a group of his own).
    void setUmask(mode_t mask) { m_umask = int(mask); }
    // Why the programs cannot be given account databases of the test's own here (the tests
    // must run as root, where unshare can give a program a mount namespace); empty when
    // they can.
    static QString cannotMakeUpAccounts();
    // The programs started next see these files as /etc/passwd and /etc/group (in a mount
    // namespace of their own: nothing else sees them), so that a test makes up users and
    // groups without touching the system's.
    void setAccounts(const QString &passwd, const QString &group) { m_accounts = {passwd, group}; }
    // The program's clock where the test moves it (ChildClock): a run's end is awaited by
    // what that clock showed at the start. The system's clock otherwise.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // Sets an application option ("Section/Key") for the programs started next.
    void setOption(const QString &key, const QString &value) const;
    // How long a test waits for the program to do what it expects (start, reach back, run
    // to its end) before it calls it a hang: the program runs beside other tests, on a
    // machine that may be at three times its cores' load with its disks busy.
    static constexpr int GuardMilliseconds = 5 * 60000;
    // How long a program asked to end (or a tool it waits on) is given before it is killed.
    static constexpr int GraceMilliseconds = 5000;
    // Waits until the end of the configuration's run is written whole, then stops the
    // program. The end is written in steps: the status (no longer "Never Run "), after a
    // success the last successful run, and last the program lets go of the run's journal
    // (removed, or left saying that its run is over). False when it did not end so in time,
    // or the program ended before it (what the program said, and what was missing, is then
    // shown).
    bool runToEnd(const QString &name, int milliseconds = GuardMilliseconds);
    // Waits until the predicate holds, up to the time given; whether it held.
    template<class Predicate>
    static bool waitFor(Predicate predicate, int milliseconds);
    // Ends the program at once (kill -9) and waits for it.
    void kill();
    // Stops the program if it runs.
    void stop();

    // The most memory the running program has held (its peak resident size), in bytes;
    // 0 when it does not run.
    qint64 peakMemory() const;
    // How many bytes the running program has read so far, all its threads together, from
    // files, pipes and sockets alike (the kernel's count, rchar); -1 when it does not run.
    qint64 bytesRead() const;

    // What the program start() made wrote to its standard error.
    QString errorOutput() const;
    // The unexpected errors the program has reported (its error log); empty when none.
    QString errorReports() const;
    // The application log's lines, as the program wrote them.
    QStringList applicationLog() const;
    // A key of a configuration file, "(none)" when it is missing.
    QString stored(const QString &name, const QString &section, const QString &key) const;

private:
    // The program's own process: under strace, the tracer's child; 0 when none runs.
    qint64 programId() const;
    // Prepares a process to run the program with the arguments in this world; the
    // command line to start.
    QStringList prepare(QProcess &process, const QStringList &arguments) const;
    bool start(const QStringList &arguments);
    // Where the program start() made writes its standard error.
    QString errorFile() const;
    // Whether the end of the configuration's run is written whole (see runToEnd); what is
    // missing goes into `missing`.
    bool runEndWritten(const QString &name, QString &missing) const;

    TestEnvironment::ReachableFolder m_world;
    uid_t m_user;
    QProcess m_process;
    // When the program start() made was started, to the second, by its clock.
    QDateTime m_started;
    std::function<QDateTime()> m_now;
    QProcessEnvironment m_environment;
    qint64 m_fileSizeLimit = 0;
    QString m_executable;
    int m_umask = -1;
    QStringList m_accounts;
    QStringList m_faults;
    bool m_holdStarts = false;
    // Under strace: the program, once seen (strace starts it a moment after itself).
    mutable qint64 m_program = 0;
    // What the program said has been shown with a failure already.
    bool m_errorShown = false;
};

template<class Predicate>
bool ChildProgram::waitFor(Predicate predicate, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The fixture of a test through the built program: the test is skipped where the child
// cannot run.
class ChildProgramTest : public ::testing::Test
{
protected:
    void SetUp() override;

    ChildProgram child;
};

// Small and full disks for the child's folders.
namespace ChildDisk {

// A small tmpfs mounted over a folder of the child's world for the test's time, owned by
// the child's user; not mounted where the tests may not mount (they do not run as root).
struct Tmpfs
{
    Tmpfs(const QString &folder, const QByteArray &size);
    ~Tmpfs();
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;
    QString path;
    bool mounted = false;
};

// A stick: a small ext2 file system in an image file of the child's world, on a loop device
// the system says is removable (the device's flag held at 1 while the stick is there, as a
// USB stick's is), mounted over a folder of the child's world for the test's time, its root
// the child's user's. `bytes` is the image's size; no blocks are kept for root. Made only
// where the tests may mount (they run as root), in mounts of the test's own (see
// ownMounts()), which nothing outside it sees and which go with it however it ends.
class Stick
{
public:
    Stick(const QString &folder, qint64 bytes);
    ~Stick();
    Stick(const Stick &) = delete;
    Stick &operator=(const Stick &) = delete;
    // Why the stick cannot be had here; empty when it is mounted.
    QString unusable() const { return m_unusable; }
    const QString path;

private:
    QString m_flag;
    bool m_flagHeld = false;
    bool m_mounted = false;
    QString m_unusable;
};

// Gives the test process (and the programs it starts from now on) mounts of its own: what it
// mounts next, a stick's flag too, is seen nowhere else and goes when the process ends. Once
// a process; false where it cannot.
bool ownMounts();
// Why the test process cannot have mounts of its own (see ownMounts()); empty when it has them.
QString cannotMount();

// A drive: a folder that holds one disk at a time (a disk is a folder with a file system of
// its own, a Tmpfs or a Stick), as disks exchanged in one drive are mounted one after the
// other at one mount point. Inserting a disk takes out the one it holds.
struct Drive
{
    explicit Drive(const QString &folder) : path(folder) {}
    ~Drive() { eject(); }
    Drive(const Drive &) = delete;
    Drive &operator=(const Drive &) = delete;
    bool insert(const QString &disk);
    void eject();
    QString path;
    bool holding = false;
};

// Fills the file system that holds the folder, to its last byte.
void fill(const QString &folder);

} // namespace ChildDisk

// What the tests read back from the program's outputs.
namespace ChildOutput {
// How many lines of a log hold the text.
qsizetype linesWith(const QStringList &log, const QString &text);
// Whether a line of a log holds the text.
bool logHas(const QStringList &log, const QString &text);
// The entries an archive lists (unzip -Z1), folders with their closing '/', sorted, with the
// folder given cut off their front: the archive stores the full paths.
QStringList archiveEntries(const QString &archive, const QString &folder);
// The files an archive holds (no folders), with the folder cut off their front.
QStringList archiveFiles(const QString &archive, const QString &folder);
// Every file of the folder, hidden ones too, by name.
QStringList folderFiles(const QString &folder);
// Those files with their bytes.
QMap<QString, QByteArray> folderContents(const QString &folder);
// Those files' names on one line, for failure messages.
QString shownFolder(const QString &folder);

// Texts of the program the tests wait for.
inline const QString Completed = QStringLiteral("Operation completed successfully.");
inline const QString CancelTitle = QStringLiteral("Cancel Backup");
inline const QString CancelQuestion = QStringLiteral("Do you wish to cancel this backup operation?");
// A configuration's status, as read back, until its run has ended.
inline const QString NeverRun = QStringLiteral("Never Run");
} // namespace ChildOutput
