#include "program/mainwindow/handoverreceiver.h"

#include "platform/system/instancechannel.h"
#include "program/store/singleinstance.h"

#include <QFile>

HandOverReceiver::HandOverReceiver(InstanceServer *channel, const QString &tracePath, QObject *parent)
    : QObject(parent)
    , m_tracePath(tracePath)
{
    connect(channel, &InstanceServer::received, this, &HandOverReceiver::CopyData);
}

void HandOverReceiver::CopyData(quint32 dwData, const QByteArray &bytes)
{
    if (!m_tracePath.isEmpty()) {
        QFile trace(m_tracePath);
        if (trace.open(QIODevice::Append))
            trace.write(QByteArray::number(dwData) + ' ' + bytes.toHex() + '\n');
    }
    if (!bytes.isEmpty())
        emit commandReceived(modCommon::HandedOverText(bytes));
}
