#include "platform/system/instancechannel.h"
#include "program/mainwindow/handoverreceiver.h"
#include "tests/testmain/testenvironment.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(HandOverReceiver, PassesTheTextOnAndTracesTheBytes)
{
    InstanceServer channel;
    const QString trace = TestEnvironment::root() + "/trace";
    HandOverReceiver receiver(&channel, trace);
    QSignalSpy commands(&receiver, &HandOverReceiver::commandReceived);

    emit channel.received(0, QByteArray("/a.zvb\0junk", 11));
    emit channel.received(0, QByteArray(1, '\0'));
    // Nothing handed over at all: not even the window comes up.
    emit channel.received(5, QByteArray());

    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0][0].toString(), "/a.zvb");
    EXPECT_EQ(commands[1][0].toString(), "");
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "0 2f612e7a7662006a756e6b\n0 00\n5 \n");
}

} // namespace
