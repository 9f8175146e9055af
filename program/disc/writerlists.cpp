/*
 * Words what the disc engine reports as the rows and phrases a window shows about writers. No
 * state is kept here: each text comes from engine calls made at that moment. The speed list is
 * filled by way of writeSpeeds and speedText, so it follows their rule and wording.
 */
#include "program/disc/writerlists.h"

#include "platform/disc/discengine.h"

#include <QComboBox>

#include <cmath>

QString WriterLists::deviceRow(const DiscEngine &engine, int index)
{
    return engine.DeviceDriveLetter(index) + QStringLiteral(": ") + engine.DeviceProduct(index) + u' '
           + engine.DeviceVendor(index);
}

QString WriterLists::selectedRow(const DiscEngine &engine)
{
    const int index = engine.SelectedDevice();
    // An index below 0 or at the device count or beyond gives an empty text, and the engine is not
    // asked about it.
    return index >= 0 && index < engine.DeviceCount() ? deviceRow(engine, index) : QString();
}

QString WriterLists::discContents(DiscEngine &engine)
{
    // Readiness comes first: status, sessions and label are asked only of a ready disc.
    if (!engine.MediaReady())
        return QStringLiteral("no disc");
    if (engine.DiscStatus() == 0)
        return QStringLiteral("a blank disc");
    const int sessions = engine.SessionCount();
    const QString count = QString::number(sessions) + (sessions == 1 ? QStringLiteral(" session")
                                                                      : QStringLiteral(" sessions"));
    const QString label = engine.DiscVolumeId();
    return label.isEmpty() ? QStringLiteral("a disc of ") + count : u'"' + label + QStringLiteral("\", ") + count;
}

QList<int> WriterLists::writeSpeeds(int maxSpeed)
{
    QList<int> speeds;
    for (int speed = qint16(maxSpeed); speed > 0;) {
        speeds.append(speed);
        // From 7 the list is 7, 3, 2, 1: 1.5 rounds to 2, and the final 0.5 rounds to 0, which
        // ends the loop.
        speed = speed > 4 ? speed - 4 : int(std::nearbyint(speed / 2.0));
    }
    return speeds;
}

QString WriterLists::speedText(int speed)
{
    return QString::number(speed) + u'x';
}

void WriterLists::fillSpeedList(QComboBox &box, int maxSpeed)
{
    box.clear();
    const QList<int> speeds = writeSpeeds(maxSpeed);
    if (speeds.isEmpty())
        box.addItem(DefaultSpeed);
    for (const int speed : speeds)
        box.addItem(speedText(speed), speed);
    box.setCurrentIndex(0);
}
