/*
 * Works out a falling series of speeds from a writer's maximum and replaces a combo box's rows
 * with it, keeping nothing between calls.
 */
#include "program/disc/writespeeds.h"

#include <QComboBox>

#include <cmath>
#include <limits>

namespace WriteSpeeds {

QList<int> fromMaximum(int maximum)
{
    // The engine's figure is taken as a 16-bit number.
    int speed = qMin(maximum, int(std::numeric_limits<qint16>::max()));
    QList<int> speeds;
    while (speed > 0) {
        speeds.append(speed);
        // A maximum of 10 gives 10, 6, 2, 1; then 0.5 rounds to 0 and the loop ends.
        speed = speed > 4 ? speed - 4 : int(std::nearbyint(speed / 2.0));
    }
    return speeds;
}

void LoadWriteSpeedCombo(QComboBox &box, int maximum)
{
    box.clear();
    const QList<int> speeds = fromMaximum(maximum);
    if (speeds.isEmpty())
        box.addItem(QStringLiteral("Default"));
    for (int speed : speeds)
        box.addItem(QString::number(speed) + u'x', speed);
    if (box.count() > 0)
        box.setCurrentIndex(0);
}

} // namespace WriteSpeeds
