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

// Whether the file starts as an archive does: a local header, after the mark of a set
// that took one piece.
bool startsWithEntry(QIODevice &file);
// Whether the file holds an archive's first entry: where it starts as one does, or behind
// a front (a self-extractor, a stub) whose length its block or a whole entry after it
// tells. Everything read from local headers is read from there.
bool holdsEntries(QIODevice &file);
// Whether the archive's entries begin before `at`, where end records found further on
// say their archive begins (after bytes put in front of it): its first local header (as
// holdsEntries() finds it) stands before it, and what stands before it is not a whole archive of its own
// (two archives joined end to end). Such end records are those of a zip stored in an
// entry, not the archive's, whatever placed that entry's data.
bool entriesBeginBefore(QIODevice &file, quint64 at);
// An entry whose data end is known only from a data descriptor is followed through its
// deflate stream, or to the descriptor that gives its length; an entry whose end cannot
// be found so is passed over to the next whole entry. The search stops at the first
// entry that is not whole with none whole after it (that entry is `cut` when its local
// header can be read).
Found scan(QIODevice &file);

} // namespace ZipCutArchive
