/*
 * Emits the channel's signal directly and checks which payloads the receiver passes on as
 * commands, and with what text.
 */
#include "platform/system/instancechannel.h"
#include "program/mainwindow/handoverreceiver.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(HandOverReceiver, PassesTheTextOn)
{
    InstanceServer channel;
    HandOverReceiver receiver(&channel);
    QSignalSpy commands(&receiver, &HandOverReceiver::commandReceived);

    // The length 11 counts 6 characters, the null and 4 more, so the text must end at the null.
    emit channel.received(0, QByteArray("/a.zvb\0junk", 11));
    emit channel.received(0, QByteArray(1, '\0'));
    // Nothing handed over at all: not even the window comes up.
    emit channel.received(5, QByteArray());

    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0][0].toString(), "/a.zvb");
    EXPECT_EQ(commands[1][0].toString(), "");
}

} // namespace
