/*
 * Runs the built program as a child process in a temporary world of its own and reads back what
 * its runs leave there. A test writes a configuration, makes it due, starts the child and waits
 * for the run's end, which is judged by the configuration file and the run's journal. One function
 * builds the command line, wrapping it in other tools as the test asked; the fault options among
 * these later decide how the program is found, watched and ended. The rest mounts small disks for
 * the child to use, and turns logs, archives and folders into lists a test can compare.
 */
#include "tests/program/run/childprogram.h"

#include "platform/profile/inifile.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QStorageInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <cerrno>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Written with its trailing blank by makeDue and compared trimmed in runEndWritten: as long as it
// stands in the file, the run has not recorded a result.
const QString NeverRunStatus = QStringLiteral("Never Run ");

QString program()
{
    return TestEnvironment::binaryDir() + QStringLiteral("/bin/Pendrel");
}

// Does nothing unless the tests run as root: otherwise the child runs as the caller, who owns the
// files already.
void giveTo(const QString &path, uid_t user)
{
    if (ChildProgram::asOrdinaryUser())
        TestEnvironment::giveToUser(path, user);
}

// The time of day a second from now (after any run that ended this second), and the day
// before, as the schedule keeps them. A program that starts after that time catches the
// run up at once: the schedule is required, the last success lies before that time and
// the catch-up has no delay.
QString dueTime()
{
    // At 10:15:42 this gives 10:15:43.
    return QDateTime::currentDateTime().addSecs(1).toString(QStringLiteral("HH:mm:ss"));
}

QString dayBefore()
{
    // The C locale keeps the month's name English whatever the machine's language, as in
    // 3-Mar-2025 09:05:07.
    return QLocale::c().toString(QDateTime::currentDateTime().addDays(-1), QStringLiteral("d-MMM-yyyy HH:mm:ss"));
}

// Whether a program holds the run's journal locked: its run goes on. The locks are read
// from the system's table, never tried: a lock taken here, however briefly, could make the
// program think that another instance runs the backup.
bool runJournalHeld(const QString &journal)
{
    // Without a journal file there is nothing to lock, so no run is going on.
    struct stat file;
    if (::stat(QFile::encodeName(journal).constData(), &file) != 0)
        return false;
    // The table names a file by its device's major and minor number in hexadecimal, at least two
    // digits each, then its inode in decimal: major 8, minor 1 and inode 5678 give 08:01:5678,
    // while major 259 gives 103.
    const QString device =
        QStringLiteral("%1:%2:").arg(major(file.st_dev), 2, 16, QChar(u'0')).arg(minor(file.st_dev), 2, 16, QChar(u'0'));
    const QString identity = device + QString::number(file.st_ino);
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the number.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // Whole fields are compared, so inode 567 does not match a lock on 5678; the place in the
        // line does not matter, which lets a waiter's longer line match too.
        const QStringList fields = QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
        if (fields.contains(identity, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// Everything a start needs exists once this returns: the folders, the options and the fonts file,
// all owned by the child's user.
ChildProgram::ChildProgram(uid_t user)
    : m_user(user)
{
    for (const char *name : {"home/.config/Pendrel", "home/.local/share", "home/.cache", "program/Configurations",
                             "program/Log", "tmp"})
        folder(QLatin1String(name));
    // The runtime folder has to be open to its owner alone, as the XDG rules demand of it.
    QFile::setPermissions(folder(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Scheduled runs are announced for a second, end without boxes and show no tips.
    for (const char *key : {"RequiredDelay", "ShowMessage", "ShowSummary", "Options/Show Tips at Startup"})
        setOption(QLatin1String(key), QStringLiteral("0"));
    setOption(QStringLiteral("WarningPeriod"), QStringLiteral("1"));
    QFile::copy(qEnvironmentVariable("FONTCONFIG_FILE"), m_world.filePath(QStringLiteral("fonts.conf")));
    // Comes last, so that the fonts file copied just above changes hands too.
    handOver(m_world.path());
}

// Stops the child before its error output is read, so the output is complete; it is printed only
// for a failed test, and not again if runToEnd has shown it.
ChildProgram::~ChildProgram()
{
    stop();
    if (::testing::Test::HasFailure() && !m_errorShown && !errorOutput().isEmpty())
        std::cout << "[ the program said:\n" << errorOutput().toStdString() << " ]\n";
}

QString ChildProgram::builtProgram()
{
    return program();
}

bool ChildProgram::asOrdinaryUser()
{
    // Root tests drop to an ordinary user for the child; with any other caller the child simply
    // runs as that caller.
    return ::geteuid() == 0;
}

QString ChildProgram::unusable() const
{
    if (!QFileInfo(program()).isExecutable())
        return QStringLiteral("the program is not built: ") + program();
    // Here the child runs as the caller, for whom the check above has already answered.
    if (!asOrdinaryUser())
        return {};
    // Root may pass through folders that are closed to others, so the question is put by a process
    // of the ordinary user.
    const QStringList test = TestEnvironment::asOrdinaryUser({QStringLiteral("test"), QStringLiteral("-x"), program()});
    if (test.isEmpty())
        return QStringLiteral("no program can be run as another user here");
    QProcess check;
    check.start(test.first(), test.mid(1));
    if (!check.waitForFinished(ChildProgram::GuardMilliseconds) || check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
        return QStringLiteral("an ordinary user cannot run ") + program();
    return {};
}

// A skip raised in SetUp keeps the test's body from running, so tests of this fixture need no
// check of their own.
void ChildProgramTest::SetUp()
{
    const QString why = child.unusable();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

QString ChildProgram::cannotInjectFaults()
{
    QProcess probe;
    // The same strace options as in prepare, without a fault, on a command that does nothing; a
    // missing strace fails the wait below.
    probe.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                                           QStringLiteral("/dev/null"), QStringLiteral("true")});
    if (!probe.waitForFinished(ChildProgram::GuardMilliseconds) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("strace cannot trace a program here (missing, or ptrace refused)");
    return {};
}

QString ChildProgram::cannotMakeUpAccounts()
{
    if (!asOrdinaryUser())
        return QStringLiteral("account databases of the test's own are mounted as root: the tests must run as root");
    QProcess probe;
    // Tries the two steps prepare relies on, a mount namespace and a bind mount in it. The file is
    // bound onto itself, so nothing changes, and the mount goes with the probe.
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--"), QStringLiteral("mount"),
                                            QStringLiteral("--bind"), QStringLiteral("/etc/group"), QStringLiteral("/etc/group")});
    if (!probe.waitForFinished(ChildProgram::GuardMilliseconds) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        return QStringLiteral("unshare cannot give a program a mount namespace here (missing, or not allowed)");
    return {};
}

QString ChildProgram::folder(const QString &relative) const
{
    const QString path = m_world.filePath(relative);
    // Every level made here belongs to the child's user; a level that was there keeps the
    // owner and mode a test gave it.
    QStringList made;
    // Missing levels are collected from the deepest up, before mkpath makes them. In an empty
    // world, home/.config/Pendrel collects that folder, home/.config and home; the world's own
    // folder is never among them.
    for (QString level = path; level.startsWith(m_world.path() + u'/') && !QFileInfo::exists(level);
         level = QFileInfo(level).absolutePath())
        made << level;
    QDir().mkpath(path);
    for (const QString &level : std::as_const(made))
        giveTo(level, m_user);
    return path;
}

void ChildProgram::handOver(const QString &path) const
{
    giveTo(path, m_user);
    // A link to a folder also counts as a folder here, so it is ruled out by itself: what lies
    // below its target is not walked.
    if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
        return;
    // The System flag brings in links that lead nowhere, pipes and sockets, which would otherwise
    // keep the tests' user as owner.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        giveTo(it.next(), m_user);
}

QString ChildProgram::configuration(const QString &name) const
{
    return m_world.filePath(QStringLiteral("program/Configurations/") + name + QStringLiteral(".ZVB"));
}

// Replaces the whole file, so changes by byHandOnly, logRunsTo or a test's own writes have to come
// after it. The due time and the last success are not in the text; makeDue adds them.
void ChildProgram::writeScheduled(const QString &name, const QStringList &sources, const QString &destination,
                                  const QString &fileName, int ifExist, int keepLast, const QString &more) const
{
    QString text = QStringLiteral("[Backup]\nStatus=OK\n[When]\nOptManual=False\nOptAlways=True\nDaily=1\nDays=0\n"
                                  "Required=1\n[Destination]\nBaseDir=%1\nFileName=%2\nIfExist=%3\nKeepLast=%4\n"
                                  "CustomDir=0\nDatedDirectories=0\n[GeneralOptions]\nProcessSubfolders=1\n"
                                  "PreservePaths=1\nAutoVerify=0\nUseLog=0\n[Entries]\n")
                       .arg(destination, fileName)
                       .arg(ifExist)
                       .arg(keepLast);
    // Rows count from 1: the sources /a and /b become 1=/a and 2=/b.
    for (int row = 0; row < sources.size(); ++row)
        text += QString::number(row + 1) + u'=' + sources[row] + u'\n';
    // The extra text follows the [Entries] section, so keys meant for another section need that
    // section's heading in front of them.
    text += more;
    QFile file(configuration(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    // Closed before makeDue, which changes the same file by its path and has to find the whole
    // text there.
    file.close();
    makeDue(name);
}

void ChildProgram::makeDue(const QString &name) const
{
    const QString file = configuration(name);
    // Besides making the backup due, this wipes the former run's result; without it runEndWritten
    // could take the old status for the new run's.
    Profile::writeString(file, QStringLiteral("Backup"), QStringLiteral("Status"), NeverRunStatus);
    Profile::writeString(file, QStringLiteral("When"), QStringLiteral("AlwaysAt"), dueTime());
    // Only a configuration that has no last success gets one made up; after a real run its own
    // entry stays.
    if (Profile::readString(file, QStringLiteral("When"), QStringLiteral("LastSuccessful")).isEmpty())
        Profile::writeString(file, QStringLiteral("When"), QStringLiteral("LastSuccessful"), dayBefore());
    giveTo(file, m_user);
}

void ChildProgram::byHandOnly(const QString &name) const
{
    // The two keys are set as a pair, the opposite of what writeScheduled puts there.
    const QString file = configuration(name);
    Profile::writeString(file, QStringLiteral("When"), QStringLiteral("OptManual"), QStringLiteral("True"));
    Profile::writeString(file, QStringLiteral("When"), QStringLiteral("OptAlways"), QStringLiteral("False"));
    giveTo(file, m_user);
}

void ChildProgram::logRunsTo(const QString &name, const QString &runLog) const
{
    // Needed for a log per run, since writeScheduled turns it off; the application's own log is
    // separate from it.
    const QString file = configuration(name);
    Profile::writeString(file, QStringLiteral("GeneralOptions"), QStringLiteral("UseLog"), QStringLiteral("1"));
    Profile::writeString(file, QStringLiteral("GeneralOptions"), QStringLiteral("LogFileName"), runLog);
    giveTo(file, m_user);
}

// Sets the environment and returns the command without starting it. Each wrapper goes in front of
// the former, so the last one added runs first: with everything set, the order is the holding
// shell, strace, prlimit, unshare, the umask shell, the change of user, and the program.
QStringList ChildProgram::prepare(QProcess &process, const QStringList &arguments) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = m_world.filePath(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("PENDREL_HOME"), m_world.filePath(QStringLiteral("program")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_world.filePath(QStringLiteral("runtime")));
    // The caller's may be closed to the child's user.
    environment.insert(QStringLiteral("TMPDIR"), m_world.filePath(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The test's own fonts file and runtime folder may be closed to the child's user: it has
    // a copy of the one and its own no-bus address in the other.
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), m_world.filePath(QStringLiteral("fonts.conf")));
    // Nothing here makes a socket at this address, so the child does not reach the machine's
    // system bus.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_world.filePath(QStringLiteral("runtime/no-system-bus")));
    // The test's own values go in after the defaults above and win over them.
    environment.insert(m_environment);
    process.setProcessEnvironment(environment);
    // Used as it stands by startAnother; start sends the errors to a file instead.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QStringList command = QStringList{m_executable.isEmpty() ? program() : m_executable} + arguments;
    if (asOrdinaryUser())
        command = TestEnvironment::asOrdinaryUser(
            command, m_user,
            {{QStringLiteral("TMPDIR"), environment.value(QStringLiteral("TMPDIR"))},
             {QStringLiteral("FONTCONFIG_FILE"), environment.value(QStringLiteral("FONTCONFIG_FILE"))}});
    // A negative value means the mask is left alone. The number is written in octal with three
    // digits, so 18 becomes umask 022. The word sh after the script fills $0, leaving the command
    // whole in "$@", and exec keeps the process id.
    if (m_umask >= 0)
        command = QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                              QStringLiteral("umask %1 && exec \"$@\"").arg(m_umask, 3, 8, QChar(u'0')), QStringLiteral("sh")} +
                  command;
    // The script takes two paths, the account file and then the group file, and shifts them away
    // before the command. It stands outside the change of user because mounting needs root; the
    // mounts are seen only in the child's namespace.
    if (!m_accounts.isEmpty())
        command = QStringList{QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--"), QStringLiteral("/bin/sh"),
                              QStringLiteral("-c"),
                              QStringLiteral("mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/group && shift 2 && "
                                             "exec \"$@\""),
                              QStringLiteral("sh")} +
                  m_accounts + command;
    // Inherited by everything inside it; a strace put in front below stays outside the limit.
    if (m_fileSizeLimit > 0)
        command = QStringList{QStringLiteral("prlimit"), QStringLiteral("--fsize=") + QString::number(m_fileSizeLimit),
                              QStringLiteral("--")} +
                  command;
    // Only the faults matter, so the trace itself is thrown away. From here on the started process
    // is strace and not the program, which is why programId, ended, kill and stop treat this case
    // apart.
    if (!m_faults.isEmpty())
        command = QStringList{QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                              QStringLiteral("/dev/null")} +
                  m_faults + QStringList{QStringLiteral("--")} + command;
    // The shell stops itself before it executes anything, so the start succeeds while the program
    // has not run a single step; letGo continues it.
    if (m_holdStarts)
        command = QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("kill -STOP $$ && exec \"$@\""),
                              QStringLiteral("sh")} +
                  command;
    return command;
}

// Lets several held starts go at nearly the same moment. It needs the hold set before the starts,
// and answers false if one of them did not stop in time.
bool ChildProgram::letGo(const QList<QProcess *> &others)
{
    QList<qint64> held{m_process.processId()};
    for (const QProcess *process : others)
        held << process->processId();
    // The third field of /proc/PID/stat, after the command's name in parentheses.
    const auto stopped = [](qint64 id) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The name may itself hold a parenthesis, so the last one counts; two further on, past the
        // blank, is the state: "123 (sh) T 1" gives T, stopped.
        return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
    };
    // A continue signal sent before a shell has stopped would be lost, and that shell would then
    // stop with nobody to wake it; so all are awaited first.
    const bool allStopped = waitFor([&] { return std::all_of(held.cbegin(), held.cend(), stopped); },
                                    ChildProgram::GuardMilliseconds);
    // Sent even when the wait failed, so that no stopped process is left behind.
    for (const qint64 id : held)
        ::kill(pid_t(id), SIGCONT);
    return allStopped;
}

bool ChildProgram::start()
{
    // Started as at log-on: no splash window.
    return start({QStringLiteral("/autostart")});
}

bool ChildProgram::startByHand()
{
    return start({});
}

bool ChildProgram::start(const QStringList &arguments)
{
    const QStringList command = prepare(m_process, arguments);
    // Replaces the forwarding set by prepare, under which the error file would not be used.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(errorFile());
    // Forgets the program's id found for an earlier start, which belongs to another process.
    m_program = 0;
    // A test may supply its own clock, for a child that does not live in the present.
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    // Cut to whole seconds, as the program writes its last success: a start at 10:15:42.7 and a
    // run ended at 10:15:42 on file would otherwise look like an older run.
    m_started = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
    m_process.start(command.first(), command.mid(1));
    return m_process.waitForStarted(ChildProgram::GuardMilliseconds);
}

// The caller owns this process: stop, running and runToEnd look only at the main one, and its
// errors go to the tests' own output.
bool ChildProgram::startAnother(QProcess &process, const QStringList &arguments) const
{
    const QStringList command = prepare(process, arguments);
    process.start(command.first(), command.mid(1));
    return process.waitForStarted(ChildProgram::GuardMilliseconds);
}

bool ChildProgram::running()
{
    // Looks whether it has ended meanwhile (no event loop runs here to tell).
    m_process.waitForFinished(0);
    return m_process.state() != QProcess::NotRunning;
}

void ChildProgram::setOption(const QString &key, const QString &value) const
{
    const QString settings = m_world.filePath(QStringLiteral("home/.config/Pendrel/Pendrel.conf"));
    {
        // QSettings writes its file at the latest when it is destroyed; the inner block ends it
        // before the file is handed to the child's user.
        QSettings options(settings, QSettings::IniFormat);
        options.setValue(key, value);
    }
    giveTo(settings, m_user);
}

void ChildProgram::signal(int number)
{
    // An id of 0 would send the signal to the tests' own process group.
    if (programId() > 0)
        ::kill(pid_t(programId()), number);
}

// Three signs are asked for in turn, a status, a fresh success time and a released journal, and
// missing names the first one lacking.
bool ChildProgram::runEndWritten(const QString &name, QString &missing) const
{
    const QString status = stored(name, QStringLiteral("Backup"), QStringLiteral("Status"));
    if (status == NeverRunStatus.trimmed()) {
        missing = QStringLiteral("its status");
        return false;
    }
    // Written in whole seconds.
    const QDateTime lastSuccess =
        QDateTime::fromString(stored(name, QStringLiteral("When"), QStringLiteral("LastSuccessfulUTC")), Qt::ISODate);
    // Only a successful run must show its time; any other result passes on its status. With a
    // start at 10:15:42, a success at 10:15:42 counts and one at 10:15:41 is an earlier run's.
    if (status == u"OK" && !(lastSuccess.isValid() && lastSuccess >= m_started)) {
        missing = QStringLiteral("its last successful run");
        return false;
    }
    // The status may be on file while the program is still finishing the run; the lock on the
    // journal tells that it goes on.
    const QString journal = configuration(name) + QStringLiteral(".run");
    if (runJournalHeld(journal)) {
        missing = QStringLiteral("the end of its journal ") + journal;
        return false;
    }
    return true;
}

// Waits for the run, then stops the program in every case, so a test has to start it again for the
// next run.
bool ChildProgram::runToEnd(const QString &name, int milliseconds)
{
    QString missing;
    // A program that ends first, or meets an unexpected error (whose box then waits for
    // nobody), has said why: no use waiting for the run.
    waitFor([&] { return runEndWritten(name, missing) || this->ended() || !errorReports().isEmpty(); },
            milliseconds);
    // Noted before stop, after which the program has ended in any case and the reason could not be
    // told.
    const bool programEnded = this->ended();
    const QString reports = errorReports();
    stop();
    // Asked afresh after the stop, since the program may have written the rest while it closed;
    // this answer is the result.
    const bool ended = runEndWritten(name, missing);
    if (!ended) {
        QFile file(configuration(name));
        file.open(QIODevice::ReadOnly);
        const std::string why = !reports.isEmpty() ? "the program met an unexpected error"
                                : programEnded     ? "the program ended before the run"
                                                   : "the run's end was not written whole in " +
                                                         std::to_string(milliseconds / 1000) + " s";
        std::cout << "[ " << why << "; " << name.toStdString() << " lacks " << missing.toStdString()
                  << "; it holds:\n" << file.readAll().toStdString()
                  << "\n  the application log:\n" << applicationLog().join('\n').toStdString()
                  << "\n  the program said:\n" << errorOutput().toStdString() << " ]\n";
        // Keeps the destructor from printing the same output a second time.
        m_errorShown = true;
    }
    return ended;
}

// The process to signal or look up in /proc. With faults it is 0 until the program has appeared
// below strace, so callers check for a positive id.
qint64 ChildProgram::programId() const
{
    const qint64 started = m_process.processId();
    if (started <= 0 || m_faults.isEmpty())
        return started;
    // strace runs the program as its child (prlimit and setpriv execute it in turn); a
    // child that is still strace is one of its short-lived probes, or the program before
    // it has been executed (a probe that has ended has no command line).
    if (m_program == 0) {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(started));
        if (children.open(QIODevice::ReadOnly)) {
            for (const QString &child : QString::fromLatin1(children.readAll()).split(u' ', Qt::SkipEmptyParts)) {
                QFile command(QStringLiteral("/proc/%1/cmdline").arg(child));
                // The arguments are separated by zero bytes; the first is the command, perhaps
                // with its path, hence the comparison by its end.
                const QByteArray name = command.open(QIODevice::ReadOnly) ? command.readAll().split('\0').value(0)
                                                                          : QByteArray();
                if (!name.isEmpty() && !name.endsWith("strace")) {
                    // Kept for later calls, so the program's end can still be looked up by its id.
                    m_program = child.toLongLong();
                    break;
                }
            }
        }
    }
    return m_program;
}

bool ChildProgram::ended() const
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    const qint64 program = programId();
    // Without faults the process state above has decided; with them, a program not found yet
    // counts as not ended.
    if (m_faults.isEmpty() || program <= 0)
        return false;
    // Gone, or a zombie that strace has yet to collect.
    if (::kill(pid_t(program), 0) != 0 && errno == ESRCH)
        return true;
    QFile status(QStringLiteral("/proc/%1/stat").arg(program));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = status.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    // A process that vanished between the opening and the reading leaves no text, and so no
    // parenthesis: it counts as ended.
    return close < 0 || stat.mid(close + 2, 1) == "Z";
}

void ChildProgram::kill()
{
    // A tracer that ends lets its program go on: the program is ended first.
    if (!m_faults.isEmpty() && programId() > 0)
        ::kill(pid_t(programId()), SIGKILL);
    m_process.kill();
    // Waits until the process is collected, so that its state is right for the next start or stop.
    m_process.waitForFinished(ChildProgram::GuardMilliseconds);
}

void ChildProgram::stop()
{
    // Makes a second call harmless, as when the destructor follows runToEnd.
    if (m_process.state() == QProcess::NotRunning)
        return;
    if (m_faults.isEmpty()) {
        // A polite request first, so the program can close in order; it is killed only if it
        // outstays the grace time.
        m_process.terminate();
        if (!m_process.waitForFinished(ChildProgram::GraceMilliseconds))
            kill();
        return;
    }
    // strace waits for what the program started too: it is ended once the program is.
    if (programId() > 0 && !ended())
        ::kill(pid_t(programId()), SIGTERM);
    waitFor([this] { return ended(); }, ChildProgram::GraceMilliseconds);
    kill();
}

qint64 ChildProgram::peakMemory() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (m_process.state() != QProcess::Running || !status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel's high-water mark in kB: "VmHWM: 1234 kB" gives 1263616 bytes. It can be read
        // only while the process lives, so a test asks before it stops the child.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Counts what read calls returned, including data from the system's cache, so it tells how much
// was asked for rather than disk traffic. -1 means it cannot be told, as opposed to 0 bytes.
qint64 ChildProgram::bytesRead() const
{
    QFile io(QStringLiteral("/proc/%1/io").arg(programId()));
    if (ended() || !io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

QString ChildProgram::errorFile() const
{
    return m_world.filePath(QStringLiteral("program.err"));
}

QString ChildProgram::errorOutput() const
{
    QFile file(errorFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString ChildProgram::errorReports() const
{
    // No file and an empty file look alike: nothing to report. Any text here makes runToEnd stop
    // waiting.
    QFile log(m_world.filePath(QStringLiteral("program/Log/Errors.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QStringList ChildProgram::applicationLog() const
{
    // Only a regular file is read: a test may put a named pipe at the log's name.
    QFile log(m_world.filePath(QStringLiteral("program/Log/PendrelApp.ZVL")));
    struct stat st;
    if (::stat(QFile::encodeName(log.fileName()).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QString ChildProgram::stored(const QString &name, const QString &section, const QString &key) const
{
    const QString file = configuration(name);
    // Loaded anew on each call, so it shows what the child has written up to now. A missing key
    // gives (none), which keeps it apart from a key with an empty value.
    const IniFile document = IniFile::load(file);
    return document.contains(section, key) ? document.value(section, key) : QStringLiteral("(none)");
}

ChildDisk::Tmpfs::Tmpfs(const QString &folder, const QByteArray &size)
    : path(folder)
{
    if (!ChildProgram::asOrdinaryUser())
        return;
    // The size limits the disk, and its top folder is writable only for user 65534, whom the mount
    // makes its owner.
    const QByteArray options = "size=" + size + ",mode=0755,uid=65534,gid=65534";
    mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0;
}

ChildDisk::Tmpfs::~Tmpfs()
{
    // A detaching unmount succeeds even while a file on the disk is still open.
    if (mounted)
        ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
}

// Moves the test process into a mount namespace of its own, once; the answer is remembered,
// failure included. Children started afterwards inherit the namespace and see its mounts.
bool ChildDisk::ownMounts()
{
    // The second call matters as much as the first: where the root mount is shared, mounts made
    // here would otherwise spread to the system's namespace.
    static const bool own = ChildProgram::asOrdinaryUser() && ::unshare(CLONE_NEWNS) == 0 &&
                            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}

QString ChildDisk::cannotMount()
{
    if (ownMounts())
        return {};
    return ChildProgram::asOrdinaryUser() ? "disks cannot be mounted here (the system gives the tests no mounts of their own)"
                                          : "disks cannot be mounted here (the tests must run as root)";
}

// Each step that fails leaves its reason in m_unusable and returns; the two flags record what was
// mounted by then, for the destructor.
ChildDisk::Stick::Stick(const QString &folder, qint64 bytes)
    : path(folder)
{
    if (m_unusable = cannotMount(); !m_unusable.isEmpty())
        return;
    const QString image = folder + ".img";
    QFile file(image);
    // -F lets mkfs work on a plain file, and -m 0 reserves no blocks for root, so an ordinary user
    // can use all the free space.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes) ||
        RunFiles::tool("mkfs.ext2", {"-q", "-F", "-m", "0", image}) != 0) {
        m_unusable = "no ext2 file system can be made here";
        return;
    }
    file.close();
    // The loop device goes with the last unmount, however the test ends.
    m_mounted = RunFiles::tool("mount", {"-t", "ext2", "-o", "loop", image, path}) == 0;
    // Asks which device really lies behind the folder; its name, such as /dev/loop3, is needed for
    // the flag below.
    const QString device = QString::fromLocal8Bit(QStorageInfo(path).device());
    if (!m_mounted || !device.startsWith("/dev/loop")) {
        m_unusable = "no loop device can be mounted here";
        return;
    }
    // The device's removable flag, as the system tells it, held at 1.
    const QString one = folder + ".removable";
    RunFiles::write(one, "1\n");
    // The class entry is a link, so it is resolved to the device's real folder, and the mount
    // covers the flag for whoever reads it by either path.
    m_flag = QFileInfo("/sys/class/block/" + QFileInfo(device).fileName()).canonicalFilePath() + "/removable";
    m_flagHeld = ::mount(QFile::encodeName(one).constData(), QFile::encodeName(m_flag).constData(), nullptr, MS_BIND,
                         nullptr) == 0;
    // The top folder of a new file system belongs to root here, so it is given to the ordinary
    // user before use.
    if (!m_flagHeld || !TestEnvironment::giveToUser(path))
        m_unusable = "no removable loop device can be mounted here";
}

ChildDisk::Stick::~Stick()
{
    // Undone in reverse: the flag's cover first, then the file system whose unmount releases the
    // loop device.
    if (m_flagHeld)
        ::umount2(QFile::encodeName(m_flag).constData(), MNT_DETACH);
    if (m_mounted)
        ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
}

bool ChildDisk::Drive::insert(const QString &disk)
{
    // At most one disk is in the drive: without this, mounts would pile up and eject would only
    // uncover the one below.
    eject();
    holding = ::mount(QFile::encodeName(disk).constData(), QFile::encodeName(path).constData(), nullptr, MS_BIND,
                      nullptr) == 0;
    return holding;
}

void ChildDisk::Drive::eject()
{
    if (holding)
        ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    holding = false;
}

// Writes until the disk is full and leaves the file there, so the folder has to lie on a small
// disk of the test's own.
void ChildDisk::fill(const QString &folder)
{
    QFile filler(folder + "/filler");
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'f');
    // Flushed block by block, so that lack of space shows at once and not when the file is closed.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

qsizetype ChildOutput::linesWith(const QStringList &log, const QString &text)
{
    // Counts lines, not occurrences: a line that holds the text twice counts once.
    return std::count_if(log.cbegin(), log.cend(), [&](const QString &line) { return line.contains(text); });
}

bool ChildOutput::logHas(const QStringList &log, const QString &text)
{
    return linesWith(log, text) > 0;
}

QStringList ChildOutput::archiveEntries(const QString &archive, const QString &folder)
{
    QProcess unzip;
    unzip.start("unzip", {"-Z1", archive});
    unzip.waitForFinished(ChildProgram::GuardMilliseconds);
    QStringList names;
    const QString front = folder.mid(1) + '/';
    for (const QString &name : QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names << (name.startsWith(front) ? name.mid(front.size()) : name);
    // Sorted, so a test's list does not depend on the order in which the archive was written.
    names.sort();
    return names;
}

QStringList ChildOutput::archiveFiles(const QString &archive, const QString &folder)
{
    QStringList files = archiveEntries(archive, folder);
    // Drops the folders, which end in a slash, and the empty name of the source folder itself.
    files.removeIf([](const QString &name) { return name.isEmpty() || name.endsWith('/'); });
    return files;
}

QStringList ChildOutput::folderFiles(const QString &folder)
{
    // Looks at this folder only, not below it, and sorts by name so that lists can be compared
    // directly.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QMap<QString, QByteArray> ChildOutput::folderContents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : folderFiles(folder))
        files.insert(name, RunFiles::read(folder + '/' + name));
    return files;
}

QString ChildOutput::shownFolder(const QString &folder)
{
    return folderFiles(folder).join(' ');
}
