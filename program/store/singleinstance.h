#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class InstanceConnection;
class InstanceServer;
class QWidget;

// One instance of the program works at a time: the running instance marks itself, and
// a second start hands its command line to it and ends.
namespace modCommon {

// The mark's name: "PendrelApplication" followed by "_APPLICATION".
QString ApplicationProperty();

// Marks hWnd's process as the running instance. From then on a second start hands its
// command line to the returned channel, which lives as long as hWnd; the window connects
// to its received signal. Null when the mark cannot be set: another instance holds it,
// or the user has no runtime folder.
InstanceServer *TagWindow(QWidget *hWnd);

// The marked running instance, or null when there is none.
std::unique_ptr<InstanceConnection> EnumerateWindows();

// Hands sString to hWndTo in the system's code page, without a terminating zero (a
// single zero byte for an empty text), with lData as the message's number. Returns once
// the running instance has handled it.
void SendData(InstanceConnection &hWndTo, const QString &sString, quint32 lData);

// The text that handed-over bytes carry: converted from the system's code page, ending
// before the first zero byte.
QString HandedOverText(const QByteArray &bytes);

} // namespace modCommon
