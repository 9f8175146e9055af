#include "tests/testmain/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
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

} // namespace

void setUp()
{
    tempDir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pendrel-test-XXXXXX"));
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

QStringList asOrdinaryUser(const QStringList &command, unsigned user)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return {};
    return QStringList{setpriv, QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user),
                       QStringLiteral("--clear-groups")}
        + command;
}

OrdinaryUserRun runAsOrdinaryUser()
{
    if (::geteuid() != 0)
        return {};
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
    const QStringList command = asOrdinaryUser({QCoreApplication::applicationFilePath(),
                                                QStringLiteral("--gtest_filter=") + name,
                                                QStringLiteral("--gtest_color=no")});
    if (command.isEmpty())
        return {OrdinaryUserRun::Impossible, QStringLiteral("running as root, and setpriv (util-linux) is missing "
                                                            "to run the test as an ordinary user")};
    // The child's own temporary folder, where it makes its world as any test binary does.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/pendrel-user-XXXXXX"));
    if (!folder.isValid()
        || ::chown(QFile::encodeName(folder.path()).constData(), OrdinaryUserId, OrdinaryUserId) != 0)
        return {OrdinaryUserRun::Impossible,
                QStringLiteral("no folder for the user nobody in ") + QDir::tempPath()};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(folder.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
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
