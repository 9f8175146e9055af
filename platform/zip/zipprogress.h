#pragma once

#include <QString>
#include <QtGlobal>

class ZipEngine;

// The halves in which the events carry 64-bit counts.
inline quint32 lowHalf(quint64 v)
{
    return quint32(v & 0xffffffffu);
}

inline quint32 highHalf(quint64 v)
{
    return quint32(v >> 32);
}

// The counts of one operation and the events that report them. A zip and its preview
// count every file the sources hold: each is processed or skipped, whatever left it out
// (the masks, the filters, the skip rules, the handler, a read that failed).
struct ZipCounts
{
    qint32 filesTotal = 0;
    qint32 filesProcessed = 0;
    qint32 filesSkipped = 0;
    quint64 bytesTotal = 0;
    quint64 bytesProcessed = 0;
    quint64 bytesSkipped = 0;
    // The compressed data put out so far; once a zip has put its archive in place (or left
    // it as it was), the bytes of the archive on its disks, every file of it.
    quint64 bytesOutput = 0;

    // The space saved, in percent of the processed bytes.
    short compressionRatio() const { return ratio(bytesProcessed, bytesOutput); }
    short filesPercent() const;
    short bytesPercent() const;

    static short ratio(quint64 size, quint64 compressed);
};

// What a zip made of its archive: whether it updated one that was there (`update`), that
// archive's entries carried over as they were (files unchanged), the files compressed anew
// (new, changed, or whose entry was found damaged), that archive's entries kept for files
// the zip no longer takes (gone, or left out); folders are none of them. `written`: an
// archive was written (an update that finds nothing to change leaves the archive as it was).
struct ZipUpdateCounts
{
    bool update = false;
    qint32 carried = 0;
    qint32 compressed = 0;
    qint32 kept = 0;
    bool written = false;
};

namespace ZipEvents {

// Each raises the event in both forms (64-bit counts in halves and whole).
void fileStatus(ZipEngine &engine, const QString &name, quint64 size, quint64 compressed, quint64 processed, bool completed);
void globalStatus(ZipEngine &engine, const ZipCounts &counts);
void skipping(ZipEngine &engine, const QString &name, const QString &sourcePath, quint64 size, int attributes, int reason);
// ProcessCompleted, then ProcessCompleted64.
void completed(ZipEngine &engine, const ZipCounts &counts, int result);

} // namespace ZipEvents
