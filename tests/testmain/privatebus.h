#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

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

// A private bus with a service of the test's own on it, answering on a thread of its own
// (the program's calls block the thread that makes them). The service, a
// QDBusVirtualObject, names its connection (`m_connection`) and puts its objects and
// names on the bus (`registerOn`).
template<class Service>
class ServedBus
{
public:
    explicit ServedBus(bool everyUser = false)
        : m_bus(everyUser)
    {
        if (!m_bus.unusable().isEmpty()) {
            m_unusable = m_bus.unusable();
            return;
        }
        m_service = std::make_unique<Service>();
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(m_bus.address()), m_service->m_connection);
        if (!m_service->registerOn(bus)) {
            m_unusable = QStringLiteral("the service could not be registered: ") + bus.lastError().message();
            return;
        }
        m_thread.start();
        m_service->moveToThread(&m_thread);
    }

    ~ServedBus()
    {
        QDBusConnection::disconnectFromBus(m_service ? m_service->m_connection : QString());
        m_thread.quit();
        m_thread.wait();
    }

    ServedBus(const ServedBus &) = delete;
    ServedBus &operator=(const ServedBus &) = delete;

    // Why the bus cannot be had here; empty when it can.
    QString unusable() const { return m_unusable; }
    QByteArray address() const { return m_bus.address(); }
    Service &service() { return *m_service; }

private:
    PrivateBus m_bus;
    QThread m_thread;
    QString m_unusable;
    std::unique_ptr<Service> m_service;
};
