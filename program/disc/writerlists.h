#pragma once

#include <QList>
#include <QString>

class DiscEngine;
class QComboBox;

// The writer and write-speed lists that every window choosing a writer shows.
namespace WriterLists {

// The writer list's row of device `index`: its drive, ": ", its product, a blank and its
// vendor.
QString deviceRow(const DiscEngine &engine, int index);

// The selected writer's row (see deviceRow); empty when none is selected.
QString selectedRow(const DiscEngine &engine);

// What the selected writer holds, as a window names it before it erases or writes:
// "no disc", "a blank disc", or the last session's volume label (when it has one) and
// the number of sessions ("\"Nightly\", 5 sessions").
QString discContents(DiscEngine &engine);

// The speeds offered for a writer whose fastest speed is `maxSpeed` (read as a 16-bit
// number), fastest first: down by 4 while above 4, then halved, a half going to the even
// neighbour. Empty when the maximum is 0 or less: the list then offers "Default" alone.
QList<int> writeSpeeds(int maxSpeed);

// The text of a speed's row ("48x").
QString speedText(int speed);

// The one row offered when the writer reports no speed.
inline const QString DefaultSpeed = QStringLiteral("Default");

// Fills a speed list for a writer whose fastest speed is `maxSpeed`: a row per speed (the
// speed as the row's data), or "Default" alone; the first row selected.
void fillSpeedList(QComboBox &box, int maxSpeed);

} // namespace WriterLists
