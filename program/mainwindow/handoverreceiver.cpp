/*
 * Relays the instance channel's messages as command text, ignoring their number; a message without
 * bytes is dropped and emits nothing.
 */
#include "program/mainwindow/handoverreceiver.h"

#include "platform/system/instancechannel.h"
#include "program/store/singleinstance.h"

HandOverReceiver::HandOverReceiver(InstanceServer *channel, QObject *parent)
    : QObject(parent)
{
    connect(channel, &InstanceServer::received, this, &HandOverReceiver::CopyData);
}

void HandOverReceiver::CopyData(quint32, const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        emit commandReceived(modCommon::HandedOverText(bytes));
}
