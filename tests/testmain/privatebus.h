#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A session bus of the test's own: a dbus-daemon it starts, ended with the object. Open to
// every user, it also takes a child program run as another user; it starts no service of
// its own accord.
class PrivateBus
{
public:
    explicit PrivateBus(bool everyUser = false)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            m_unusable = QStringLiteral("no dbus-daemon");
            return;
        }
        QStringList arguments{QStringLiteral("--session")};
        if (everyUser) {
            QFile::setPermissions(m_folder.path(), QFile::permissions(m_folder.path()) | QFile::ExeOther | QFile::ExeGroup);
            QFile config(m_folder.filePath(QStringLiteral("bus.conf")));
            config.open(QIODevice::WriteOnly);
            config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                                        "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                                        "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>")
                             .arg(m_folder.filePath(QStringLiteral("bus")))
                             .toUtf8());
            config.close();
            arguments = {QStringLiteral("--config-file=") + config.fileName()};
        }
        m_daemon.start(QStringLiteral("dbus-daemon"), arguments + QStringList{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForReadyRead(20000)) {
            m_unusable = QStringLiteral("dbus-daemon did not start");
            return;
        }
        m_address = m_daemon.readLine().trimmed();
    }

    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Why the bus cannot be had here; empty when it can.
    QString unusable() const { return m_unusable; }
    QByteArray address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QByteArray m_address;
    QString m_unusable;
};
