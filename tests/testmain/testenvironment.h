#pragma once

#include <QMap>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>

#include <functional>

// The private world of a test binary: a fresh temporary folder that HOME,
// PENDREL_HOME and the XDG folders point into, set up before the QApplication exists.
namespace TestEnvironment {

// True in the sanitizer build, where every memory access is checked and freed memory is
// held back for a while: bounds on time and peak memory are about our code only without.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif

// How long a test waits for what should come at once before it calls it a hang, in
// milliseconds. Tests check what happened, never how quickly: the machine running them
// may be busy with other builds and runs, and speed belongs in the benchmarks (bench/).
inline constexpr int HangGuardMilliseconds = 60000;

// Creates the folders and sets the environment. Called once by the shared main.
void setUp();

// The family every test binary has as the desktop's sans serif (its default font), through
// a fontconfig file of its own: PENDREL_TEST_SANS_SERIF, else DejaVu Sans. The tests of
// the windows' layout and of drawn text run again under each family install-deps.sh
// installs (pendrel_add_font_runs in cmake/Pendrel.cmake).
QString sansSerif();

// The temporary root folder and the program folder inside it.
QString root();
QString programFolder();
// The runtime folder (XDG_RUNTIME_DIR), outside the root: its sockets' paths stay short.
QString runtimeFolder();

// The source and build trees (for fixtures and built helper programs).
QString sourceDir();
QString binaryDir();

// The system's Python, which starts at once: a version manager's "python3" first in the
// path can take seconds to start while other tests run beside it.
QString python();

// A configuration file as crudini reads it: by section, its "key = value" lines in order.
QMap<QString, QStringList> crudini(const QString &path);
// The value of a key among such lines; "<none>" when the key is missing.
QString crudiniValue(const QStringList &lines, const QString &key);

// desktop-file-validate's complaints about a desktop entry; empty when it accepts it.
QString desktopEntryErrors(const QString &path);

// How many bytes this test process has read so far, all its threads together, from files,
// pipes and sockets alike (the kernel's count, rchar); -1 when it cannot be told.
qint64 bytesReadSoFar();

// Another user. Whatever a test runs as another user goes through the two calls below (a
// scan of the tests' sources keeps it so), and whatever such a user must reach lies in a
// ReachableFolder: the test's own temporary folder (TMPDIR) may be closed to others, as a
// session's private one is (mode 0700).

// The ordinary user nobody (uid and gid), whose rights bind where root's do not.
inline constexpr unsigned OrdinaryUserId = 65534;
// `command` as that user (or another ordinary user) runs it (through setpriv, without
// groups), with a temporary folder of his own (TMPDIR) and a copy of the test's fonts file
// (FONTCONFIG_FILE), both of which he can read; `environment` names others for them, or
// sets more. Empty when setpriv is missing.
QStringList asOrdinaryUser(const QStringList &command, unsigned user = OrdinaryUserId,
                           const QMap<QString, QString> &environment = {});
// Runs `check` in a child of this process that has become that user (without groups) when
// this process runs as root, and is this process's user otherwise; whether it held (false
// when the child could not become him).
bool holdsAsOrdinaryUser(const std::function<bool()> &check, unsigned user = OrdinaryUserId);

// Gives `path` (a link itself, never what it points to) to another user: its owner becomes
// `user`, its group `group` (the user's own number when left out). Every file or folder a
// test makes for another user is given through here (a scan of the tests' sources keeps it
// so): the write rights for group and others that the test's umask left (002 leaves the
// group's) are taken away, as his group may be shared with others (nogroup is), and a
// program rightly refuses what a group that is not his alone may change. A test that wants
// another mode sets it after. Whether it was given.
bool giveToUser(const QString &path, unsigned user = OrdinaryUserId, unsigned group = ~0u);

// A folder new under a name nobody can foresee, which other users may enter and read (mode
// 0755), made where others can reach it whatever TMPDIR is: in a folder of this test
// binary's own (its user's, mode 0755) in /tmp, itself made new there. Removed with all it
// holds when it goes.
class ReachableFolder : public QTemporaryDir
{
public:
    ReachableFolder();
};

// The running test again, in a child process of this test binary run by the ordinary
// user nobody (uid and gid 65534, no groups, through setpriv) with a temporary folder of
// its own, when this process runs as root: file permissions do not bind root. Use it
// through PENDREL_AS_ORDINARY_USER() at the start of a test's body.
struct OrdinaryUserRun
{
    enum Outcome { NotNeeded, Passed, Failed, Skipped, Impossible };
    Outcome outcome = NotNeeded;
    QString output; // the child's output, or why it could not run
};
OrdinaryUserRun runAsOrdinaryUser();

} // namespace TestEnvironment

// Not root: nothing happens and the body runs here. Root: the body runs in the child (see
// runAsOrdinaryUser) and its verdict is this test's; it is skipped, saying why, only when
// no child can run as that user (no setpriv, or the binary out of that user's reach).
#define PENDREL_AS_ORDINARY_USER()                                                                        \
    do {                                                                                                  \
        const TestEnvironment::OrdinaryUserRun pendrelUserRun = TestEnvironment::runAsOrdinaryUser();     \
        if (pendrelUserRun.outcome == TestEnvironment::OrdinaryUserRun::NotNeeded)                        \
            break;                                                                                        \
        if (pendrelUserRun.outcome == TestEnvironment::OrdinaryUserRun::Impossible                        \
            || pendrelUserRun.outcome == TestEnvironment::OrdinaryUserRun::Skipped)                       \
            GTEST_SKIP() << pendrelUserRun.output.toStdString();                                          \
        EXPECT_EQ(pendrelUserRun.outcome, TestEnvironment::OrdinaryUserRun::Passed)                       \
            << "as the user nobody:\n" << pendrelUserRun.output.toStdString();                            \
        return;                                                                                           \
    } while (false)
