#include "program/store/singleinstance.h"

#include "platform/system/instancechannel.h"

#include <QWidget>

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
    return nullptr;
}

std::unique_ptr<InstanceConnection> EnumerateWindows()
{
    return InstanceConnection::open(InstanceChannel::socketPath(ApplicationProperty()));
}

void SendData(InstanceConnection &hWndTo, const QString &sString, quint32 lData)
{
    const QByteArray bytes = sString.isEmpty() ? QByteArray(1, '\0') : sString.toLocal8Bit();
    hWndTo.send(lData, bytes);
}

QString HandedOverText(const QByteArray &bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromLocal8Bit(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace modCommon
