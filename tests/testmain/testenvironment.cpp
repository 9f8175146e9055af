#include "tests/testmain/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestEnvironment {

namespace {

std::unique_ptr<QTemporaryDir> &tempDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

std::unique_ptr<QTemporaryDir> &runtimeDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void setFolder(const char *variable, const QString &path)
{
    QDir().mkpath(path);
    qputenv(variable, QFile::encodeName(path));
}

// The machine's fonts with one family made the desktop's sans serif (the default font of
// every application), whatever the machine's own settings prefer.
void setSansSerif(const QString &family, const QString &configFile)
{
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the fontconfig file %s", qPrintable(configFile));
    file.write(QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="pattern">
    <test name="family"><string>sans-serif</string></test>
    <edit name="family" mode="prepend_first" binding="strong"><string>%1</string></edit>
  </match>
</fontconfig>
)")
                   .arg(family.toHtmlEscaped())
                   .toUtf8());
    qputenv("FONTCONFIG_FILE", QFile::encodeName(configFile));
}

// The folder every ReachableFolder lies in: made new in /tmp (whatever TMPDIR is, as a
// session's private one may be closed to others) under a name nobody can foresee, the test
// user's, mode 0755: others enter and read it (the program opens each folder on its way),
// but cannot change it. /tmp must be root's and let nobody remove or rename another's
// folder (sticky).
QString reachableBase()
{
    static const std::unique_ptr<QTemporaryDir> base = [] {
        struct stat tmp {};
        if (::lstat("/tmp", &tmp) != 0 || !S_ISDIR(tmp.st_mode) || tmp.st_uid != 0
            || ((tmp.st_mode & (S_IWGRP | S_IWOTH)) && !(tmp.st_mode & S_ISVTX)))
            qFatal("/tmp is not root's folder with the sticky bit: no folder there can be kept for other users");
        auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/pendrel-users-XXXXXX"));
        const QByteArray path = QFile::encodeName(dir->path());
        struct stat made {};
        if (!dir->isValid() || ::chmod(path.constData(), 0755) != 0 || ::lstat(path.constData(), &made) != 0
            || !S_ISDIR(made.st_mode) || made.st_uid != ::geteuid() || (made.st_mode & 07777) != 0755)
            qFatal("cannot make a folder for other users in /tmp");
        return dir;
    }();
    return base->path();
}

// The temporary folder of another user (his, mode 0700) in the folder for other users.
QString temporaryFolderOf(unsigned user)
{
    const QString folder = reachableBase() + QStringLiteral("/tmp-%1").arg(user);
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) == 0 && ::geteuid() == 0)
        giveToUser(folder, user);
    return folder;
}

// A copy of the test's fonts file that other users can read, in the folder for other users.
QString readableFontsFile()
{
    static const QString file = [] {
        const QString copy = reachableBase() + QStringLiteral("/fonts.conf");
        if (!QFile::copy(qEnvironmentVariable("FONTCONFIG_FILE"), copy)
            || ::chmod(QFile::encodeName(copy).constData(), 0644) != 0)
            qFatal("cannot copy the fonts file for other users");
        return copy;
    }();
    return file;
}

// In a child that becomes another user to run a test's own body: what the test makes there
// is his alone, as what a test gives him (giveToUser) is, whatever the test's umask, since
// his group may be shared. Programs the test starts as him keep the umask it gives them.
void maskOthersWrite()
{
    ::umask(::umask(0) | S_IWGRP | S_IWOTH);
}

} // namespace

ReachableFolder::ReachableFolder()
    : QTemporaryDir(reachableBase() + QStringLiteral("/XXXXXX"))
{
    if (isValid())
        ::chmod(QFile::encodeName(path()).constData(), 0755);
}

void setUp()
{
    tempDir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pendrel-test-XXXXXX"));
    // Without it, every folder below would be made from the file system's root.
    if (!tempDir()->isValid())
        qFatal("cannot make the test's folder in %s", qPrintable(QDir::tempPath()));
    const QString base = root();
    setFolder("HOME", base + QStringLiteral("/home"));
    setFolder("PENDREL_HOME", programFolder());
    setFolder("XDG_CONFIG_HOME", base + QStringLiteral("/home/.config"));
    setFolder("XDG_DATA_HOME", base + QStringLiteral("/home/.local/share"));
    setFolder("XDG_CACHE_HOME", base + QStringLiteral("/home/.cache"));
    // The program's sockets live in the runtime folder, and a socket's path may not pass
    // 107 bytes: the folder lies in /tmp with a short name, however long TMPDIR is (the
    // session's own runtime folder, /run/user/<id>, is as short).
    runtimeDir() = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/pendrel-run-XXXXXX"));
    if (!runtimeDir()->isValid())
        qFatal("cannot make a runtime folder in /tmp");
    setFolder("XDG_RUNTIME_DIR", runtimeFolder());
    QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setSansSerif(sansSerif(), base + QStringLiteral("/fonts.conf"));
    // Offscreen always; a test may start a child of itself on other offscreen screens
    // (a screens file of the offscreen platform) through PENDREL_TEST_PLATFORM.
    const QByteArray platform = qgetenv("PENDREL_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.startsWith("offscreen") ? platform : QByteArray("offscreen"));
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // No test may reach the machine's services (logind would really shut it down):
    // the system bus points at a socket that does not exist.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(runtimeFolder() + QStringLiteral("/no-system-bus")));
}

QString sansSerif()
{
    const QString asked = qEnvironmentVariable("PENDREL_TEST_SANS_SERIF");
    return asked.isEmpty() ? QStringLiteral("DejaVu Sans") : asked;
}

QString root()
{
    return tempDir()->path();
}

QString runtimeFolder()
{
    return runtimeDir()->path();
}

QString programFolder()
{
    return root() + QStringLiteral("/program");
}

QString sourceDir()
{
    return QStringLiteral(PENDREL_SOURCE_DIR);
}

QString binaryDir()
{
    return QStringLiteral(PENDREL_BINARY_DIR);
}

QString python()
{
    static const QString program = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                     : QStringLiteral("python3");
    return program;
}

QMap<QString, QStringList> crudini(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("crudini"), {QStringLiteral("--get"), QStringLiteral("--format=lines"), path});
    process.waitForFinished(HangGuardMilliseconds);
    QMap<QString, QStringList> sections;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // "[ section ] key = value"
        const qsizetype end = line.indexOf(QStringLiteral(" ] "));
        sections[line.mid(2, end - 2)] << line.mid(end + 3);
    }
    return sections;
}

QString crudiniValue(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines)
        if (line.startsWith(key + QStringLiteral(" = ")))
            return line.mid(key.size() + 3);
    return QStringLiteral("<none>");
}

QString desktopEntryErrors(const QString &path)
{
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validate.waitForFinished(HangGuardMilliseconds))
        return QStringLiteral("desktop-file-validate did not run");
    const QString output = QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    return validate.exitCode() == 0 && !output.contains(QStringLiteral("error")) ? QString() : output;
}

QStringList asOrdinaryUser(const QStringList &command, unsigned user, const QMap<QString, QString> &environment)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return {};
    QMap<QString, QString> variables{{QStringLiteral("TMPDIR"), temporaryFolderOf(user)},
                                     {QStringLiteral("FONTCONFIG_FILE"), readableFontsFile()}};
    variables.insert(environment);
    QStringList line{setpriv, QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user),
                     QStringLiteral("--clear-groups"), QStringLiteral("env"), QStringLiteral("--")};
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        line << it.key() + u'=' + it.value();
    return line + command;
}

bool giveToUser(const QString &path, unsigned user, unsigned group)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat made {};
    if (::lstat(native.constData(), &made) != 0)
        return false;
    const mode_t othersWrite = S_IWGRP | S_IWOTH;
    if (!S_ISLNK(made.st_mode) && (made.st_mode & othersWrite)
        && ::chmod(native.constData(), made.st_mode & 07777 & ~othersWrite) != 0)
        return false;
    return ::lchown(native.constData(), user, group == ~0u ? user : group) == 0;
}

bool holdsAsOrdinaryUser(const std::function<bool()> &check, unsigned user)
{
    const bool root = ::geteuid() == 0;
    const QByteArray temporary = QFile::encodeName(root ? temporaryFolderOf(user) : QDir::tempPath());
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (root
            && (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0))
            ::_exit(2);
        ::setenv("TMPDIR", temporary.constData(), 1);
        maskOthersWrite();
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

OrdinaryUserRun runAsOrdinaryUser()
{
    if (::geteuid() != 0)
        return {};
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
    // The child's own temporary folder, where it makes its world as any test binary does.
    ReachableFolder folder;
    if (!folder.isValid() || !giveToUser(folder.path()))
        return {OrdinaryUserRun::Impossible, QStringLiteral("no folder for the user nobody in ") + folder.path()};
    const QStringList command =
        asOrdinaryUser({QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name,
                        QStringLiteral("--gtest_color=no")},
                       OrdinaryUserId, {{QStringLiteral("TMPDIR"), folder.path()}});
    if (command.isEmpty())
        return {OrdinaryUserRun::Impossible, QStringLiteral("running as root, and setpriv (util-linux) is missing "
                                                            "to run the test as an ordinary user")};
    QProcess child;
    child.setWorkingDirectory(folder.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier(maskOthersWrite);
    child.start(command.first(), command.mid(1));
    const bool ended = child.waitForFinished(300000);
    if (!ended)
        child.kill();
    child.waitForFinished();
    const QString output = QString::fromLocal8Bit(child.readAll());
    // No test began: the user cannot run this binary here (a folder on its path it
    // cannot enter, for one).
    if (!output.contains(QStringLiteral("[ RUN      ] ") + name))
        return {OrdinaryUserRun::Impossible,
                QStringLiteral("running as root, and the test binary does not run as the user nobody: ") + output};
    if (output.contains(QStringLiteral("[  SKIPPED ] 1 test")))
        return {OrdinaryUserRun::Skipped, QStringLiteral("as the user nobody: ") + output};
    const bool passed = ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    return {passed ? OrdinaryUserRun::Passed : OrdinaryUserRun::Failed, output};
}

qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace TestEnvironment
