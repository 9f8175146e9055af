#pragma once

#include "platform/zip/zipformat.h"

#include <QVector>

#include <optional>

class QIODevice;

// The entries of an archive whose end is lost (a copy that stopped, a full medium),
// found by their local headers from the start of the file (or of the pieces of a set,
// joined) as far as they are whole.
namespace ZipCutArchive {

struct Found
{
    // As a central directory would describe them (without the attributes that only
    // the directory keeps).
    QVector<ZipFormat::EntryRecord> entries;
    // Those of `entries` whose data end nowhere to be found (no descriptor gives their
    // length), with a whole entry after them: listed, named when read.
    QVector<qsizetype> endless;
    quint64 end = 0; // where the last whole entry ends
    // The entry after it whose local header is whole, with its name, but not its data
    // (the archive ends within them): named as cut short.
    std::optional<ZipFormat::EntryRecord> cut;
};

// Whether the file holds an archive's first entry, for a file whose end records are not
// sound: where the file places it (ZipArchiveStart::knownStart), or the first whole entry
// with a name behind another front within its greatest length. Everything read from
// local headers is read from there.
bool holdsEntries(QIODevice &file);
// An entry whose data end is known only from a data descriptor is followed through its
// deflate stream, or to the descriptor that gives its length; an entry whose end cannot
// be found so is passed over to the next whole entry. The search stops at the first
// entry that is not whole with none whole after it (that entry is `cut` when its local
// header can be read).
Found scan(QIODevice &file);

} // namespace ZipCutArchive
