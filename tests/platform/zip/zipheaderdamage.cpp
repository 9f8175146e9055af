/*
 * Makes damaged copies of a zip archive held in memory, and judges the folder that a restore
 * wrote. The damaging functions share one parse of the central directory and leave the caller's
 * bytes as they were: they patch one byte of a copy, or join slices in a new order. The verdict
 * reads two folder trees into maps from relative path to bytes and compares them in both
 * directions. The central names taken before and after the damage then tell a loss that was warned
 * about from a silent one.
 */
#include "zipheaderdamage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtEndian>

#include <algorithm>

namespace ZipHeaderDamage {

namespace {

// A record of the central directory (archives small enough to need no zip64 fields).
struct Record
{
    qsizetype at = 0;
    QByteArray name;
    quint32 local = 0;
};

// Zip fields are little-endian and may lie at odd offsets, so they are read from raw bytes.
// Nothing is checked here: the caller makes sure that the whole field lies inside the array.
quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The records and where the directory starts.
QList<Record> records(const QByteArray &archive, qsizetype *directory = nullptr)
{
    // The last end record signature leads to the directory: its offset is at byte 16 of that
    // record. Without a complete 22-byte end record the list is empty and the caller's directory
    // offset stays untouched.
    QList<Record> found;
    const qsizetype end = archive.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > archive.size())
        return found;
    qsizetype at = qsizetype(u32(archive, end + 16));
    if (directory)
        *directory = at;
    // The fixed 46 bytes of a record must end before the end record, so the length fields read
    // below are in bounds. The walk stops at the first place without a record signature.
    while (at >= 0 && at + 46 <= end && archive.mid(at, 4) == QByteArray("PK\x01\x02", 4)) {
        const quint16 nameLength = u16(archive, at + 28);
        found.append({at, archive.mid(at + 46, nameLength), u32(archive, at + 42)});
        // The name, extra field and comment follow the fixed part: a record at 1000 with lengths
        // 8, 24 and 0 puts the next one at 1078.
        at += 46 + nameLength + u16(archive, at + 30) + u16(archive, at + 32);
    }
    return found;
}

// The first match wins. The pointer leads into the list passed in, so callers keep that list in a
// variable while they use the record.
const Record *recordEndingIn(const QList<Record> &all, const QByteArray &nameEnd)
{
    const auto found = std::find_if(all.cbegin(), all.cend(), [&](const Record &r) { return r.name.endsWith(nameEnd); });
    return found == all.cend() ? nullptr : &*found;
}

// The regular files below the folder (relative path -> bytes), and its folders.
QMap<QString, QByteArray> filesBelow(const QString &folder, QStringList *folders = nullptr)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (QFileInfo(path).isDir()) {
            if (folders)
                folders->append(relative);
            continue;
        }
        QFile file(path);
        files.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

QString pathOf(QByteArray name)
{
    while (name.startsWith("./"))
        name.remove(0, 2);
    return QString::fromUtf8(name);
}

} // namespace

QByteArray centralNameByte(const QByteArray &archive, const QByteArray &nameEnd)
{
    const QList<Record> all = records(archive);
    const Record *record = recordEndingIn(all, nameEnd);
    if (!record)
        return {};
    QByteArray damaged = archive;
    // For a record at 100 with an 8-byte name, this is byte 152, the seventh of the name. The
    // length stays the same, so no offset moves.
    damaged[record->at + 46 + record->name.size() - 2] = '}';
    return damaged;
}

QByteArray swappedLocalRecords(const QByteArray &archive, const QByteArray &namePart)
{
    qsizetype directory = 0;
    const QList<Record> all = records(archive, &directory);
    QList<qsizetype> starts;
    for (const Record &r : all)
        starts.append(qsizetype(r.local));
    std::sort(starts.begin(), starts.end());
    // A local record runs to the next higher start, or to the directory for the last one. Starts
    // are sorted because the directory need not list entries in file order.
    const auto extent = [&](const Record &r) {
        const auto next = std::upper_bound(starts.cbegin(), starts.cend(), qsizetype(r.local));
        return std::pair<qsizetype, qsizetype>(r.local, next == starts.cend() ? directory : *next);
    };
    for (qsizetype a = 0; a < all.size(); ++a) {
        for (qsizetype b = 0; b < all.size(); ++b) {
            // Requiring a lower offset for the first entry rules out pairing an entry with itself
            // and keeps the slice between the two from having a negative length.
            if (!all[a].name.contains(namePart) || !all[b].name.contains(namePart) || all[a].local >= all[b].local)
                continue;
            const auto [startA, endA] = extent(all[a]);
            const auto [startB, endB] = extent(all[b]);
            if (endA - startA != endB - startB)
                continue;
            // With records at 0 to 100 and 250 to 350, the order becomes 250 to 350, 100 to 250, 0
            // to 100, then the rest. Equal lengths keep every offset in the directory valid.
            return archive.left(startA) + archive.mid(startB, endB - startB) + archive.mid(endA, startB - endA)
                + archive.mid(startA, endA - startA) + archive.mid(endB);
        }
    }
    return {};
}

QByteArray attributeByte(const QByteArray &archive, const QByteArray &nameEnd, char value)
{
    const QList<Record> all = records(archive);
    const Record *record = recordEndingIn(all, nameEnd);
    if (!record)
        return {};
    QByteArray damaged = archive;
    damaged[record->at + 38] = value;
    return damaged;
}

QList<QByteArray> centralNames(const QByteArray &archive)
{
    QList<QByteArray> names;
    for (const Record &r : records(archive))
        names.append(r.name);
    return names;
}

Verdict judge(const QString &intact, const QString &restored, const QList<QByteArray> &intactNames,
              const QList<QByteArray> &damagedNames, const QSet<QString> &warned)
{
    const QMap<QString, QByteArray> expected = filesBelow(intact);
    QStringList folders;
    const QMap<QString, QByteArray> written = filesBelow(restored, &folders);
    Verdict verdict;
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        // A missing key reads as empty bytes, so the key is checked too: otherwise an unexpected
        // empty file would pass.
        if (!expected.contains(it.key()) || expected.value(it.key()) != it.value())
            verdict.wrong << it.key();
    }
    for (const QString &folder : folders) {
        // A folder counts as wrong only where the intact tree has a file at that path; other extra
        // folders are not reported.
        if (expected.contains(folder))
            verdict.wrong << folder + u'/';
    }
    // The names a warning may give a file by: its entry's, before and after the damage.
    QMap<QString, QSet<QString>> called;
    // Names are paired by position, so both lists must be in directory order. Entries that reduce
    // to the same path pool their names.
    for (qsizetype i = 0; i < intactNames.size(); ++i) {
        QSet<QString> &names = called[pathOf(intactNames[i])];
        names.insert(QString::fromUtf8(intactNames[i]));
        if (i < damagedNames.size())
            names.insert(QString::fromUtf8(damagedNames[i]));
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (written.contains(it.key()) && written.value(it.key()) == it.value())
            ++verdict.whole;
        else if (!called.value(it.key()).intersects(warned))
            verdict.silentlyLost << it.key();
    }
    return verdict;
}

} // namespace ZipHeaderDamage
