#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// Archives of other tools damaged in their headers, one byte or one record at a time, and
// the verdict on what a restore of them wrote, against what `7z x` gives of the intact
// archive. Each damage gives empty bytes where the archive offers nothing to damage.
namespace ZipHeaderDamage {

// One byte of the name in the central record of the entry whose name ends in `nameEnd`,
// the last but one ("notes.md" reads "notes.}d").
QByteArray centralNameByte(const QByteArray &archive, const QByteArray &nameEnd);
// Two local records of the same length (header, data and descriptor) of entries whose
// names hold `namePart`, swapped: each entry's record now leads to the other's data.
QByteArray swappedLocalRecords(const QByteArray &archive, const QByteArray &namePart);
// The MS-DOS attribute byte of the central record of the entry whose name ends in
// `nameEnd`, set to `value`.
QByteArray attributeByte(const QByteArray &archive, const QByteArray &nameEnd, char value);

// The names of the central directory's records, in order.
QList<QByteArray> centralNames(const QByteArray &archive);

struct Verdict
{
    int whole = 0; // files restored as the intact archive holds them
    QStringList wrong; // files (or folders) written that the intact archive does not hold so
    QStringList silentlyLost; // files not restored whose entry no warning names
};
// The files below `restored` against those below `intact` (`7z x` of the intact archive);
// `intactNames` and `damagedNames` are the central names before and after the damage,
// `warned` the names the restore's warnings gave.
Verdict judge(const QString &intact, const QString &restored, const QList<QByteArray> &intactNames,
              const QList<QByteArray> &damagedNames, const QSet<QString> &warned);

} // namespace ZipHeaderDamage
