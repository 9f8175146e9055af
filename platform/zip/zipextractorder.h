#pragma once

#include <QByteArrayView>
#include <QHash>

#include <functional>

// The order kept among the entries of an extraction that lead to the same place: an
// entry waits for those before it that make a file or link where it needs a folder, or
// anything at its own place or below it. Entries are reached one by one in the order of
// their slots. Paths are kept by a hash of their bytes, so that deep names cost no more
// than their length (two paths with one hash only make an entry wait needlessly), and
// only while the slots that reached them may still be at work.
class ZipExtractOrder
{
public:
    // `rootLength`: the bytes of the extraction folder that every path starts with.
    explicit ZipExtractOrder(qsizetype rootLength);

    // The last earlier slot that the entry at `path` (a file, link or folder) waits for,
    // -1 for none. `firstUnfinished` tells the first slot not finished yet (every slot
    // before it has): asked now and then, to forget what no slot waits for any more.
    qsizetype reach(qsizetype slot, QByteArrayView path, bool folder, const std::function<qsizetype()> &firstUnfinished);

private:
    const qsizetype m_rootLength;
    // The last slot that makes a file or link at a path, and the last that makes
    // something below a path.
    QHash<quint64, qsizetype> m_lastAt;
    QHash<quint64, qsizetype> m_lastUnder;
    qsizetype m_forgetAt; // paths kept before those of finished slots are forgotten
};
