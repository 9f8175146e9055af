#pragma once

#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

// Another user (through setpriv) who swaps, again and again, a folder of the user's in a
// folder he can write with a link of his to another folder: the two exchange their names in
// one step (renameat2 with RENAME_EXCHANGE), so that the name never stands empty. What is
// done at the folder's path, or below it, meets the folder one moment and the link the next.
class SwappingUser
{
public:
    // Swaps `folder`, which must be there, with a link to `leadsTo` that he makes beside it.
    SwappingUser(const QString &folder, const QString &leadsTo, unsigned user = TestEnvironment::OrdinaryUserId)
        : m_parent(QFileInfo(folder).absolutePath())
    {
        const QStringList command = TestEnvironment::asOrdinaryUser(
            {TestEnvironment::python(), QStringLiteral("-c"),
             QStringLiteral("import ctypes, os, sys, time\n"
                            "rename = ctypes.CDLL(None, use_errno=True).renameat2\n"
                            "os.chdir(sys.argv[1])\n"
                            "name = os.fsencode(sys.argv[2])\n"
                            "os.symlink(sys.argv[3], '.swapped')\n"
                            "swaps = 0\n"
                            "while not os.path.exists('.stop'):\n"
                            "    if rename(-100, name, -100, b'.swapped', 2) != 0:\n"
                            "        sys.exit('swap: ' + os.strerror(ctypes.get_errno()))\n"
                            "    swaps += 1\n"
                            "    time.sleep(0.001)\n"
                            "if os.path.islink(name):\n"
                            "    rename(-100, name, -100, b'.swapped', 2)\n"
                            "os.unlink('.swapped')\n"
                            "print(swaps)\n"),
             m_parent, QFileInfo(folder).fileName(), leadsTo},
            user);
        if (!command.isEmpty())
            m_process.start(command.first(), command.mid(1));
    }
    ~SwappingUser() { stop(); }
    SwappingUser(const SwappingUser &) = delete;
    SwappingUser &operator=(const SwappingUser &) = delete;

    // Whether he swaps (setpriv is there and the loop began).
    bool started() { return m_process.state() != QProcess::NotRunning || m_process.waitForStarted(); }
    // Stops him, the folder back at its name; how many swaps he made, -1 when the loop failed
    // (why on his standard error, in error()).
    int stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_swaps;
        QFile stop(m_parent + QStringLiteral("/.stop"));
        stop.open(QIODevice::WriteOnly);
        stop.close();
        if (!m_process.waitForFinished(TestEnvironment::HangGuardMilliseconds)) {
            m_process.kill();
            m_process.waitForFinished();
        }
        QFile::remove(stop.fileName());
        m_error = QString::fromLocal8Bit(m_process.readAllStandardError());
        bool number = false;
        const int swaps = m_process.readAllStandardOutput().trimmed().toInt(&number);
        m_swaps = m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0 && number ? swaps : -1;
        return m_swaps;
    }
    QString error() const { return m_error; }

private:
    QString m_parent;
    QProcess m_process;
    int m_swaps = -1;
    QString m_error;
};
