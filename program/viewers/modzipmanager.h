#pragma once

#include <QString>

class QAbstractItemView;
class ZipEngine;

// Routines of the archive viewer: the attribute text of an entry, the entries of the
// viewer's list handed to a zip engine, and the last place of a character in a text.
namespace modZipManager {

// The restore dialog's choice of files, by the index of its option buttons.
enum FileChoice : int {
    SelectedFiles = 0,
    AllFiles = 1,
    MaskedFiles = 2,
};

// Seven characters, one for each of the archive, compressed, folder, hidden,
// read-only, system and volume-label bits: its letter (A C D H R S V) when set, "-"
// when not.
QString Attributes(qint32 lAttr);

// Empties the engine's list of entry patterns, then hands it, in the list's
// order, the entries of the viewer's list `lstMain` that `choice` takes: the selected
// rows for SelectedFiles (a removal passes it, whatever the restore dialog shows),
// none for the other choices (an empty list stands for every entry). A row stands for
// exactly its entry, by the entry's place in the archive: of two entries of one name,
// or names that read alike, or one at the root and others of its name in folders,
// only the selected ones are taken.
void GetSelectedFiles(ZipEngine &XZip, const QAbstractItemView &lstMain, FileChoice choice);

// The place in the archive's central directory of the entry a row of the viewer's list
// shows (from 0, the order the engine lists entries in): the data of the row's cell in
// column 0 under this role (beside a row's key, Qt::UserRole, and its icons).
constexpr int EntryIndexRole = Qt::UserRole + 16;

// The position (from 1) of the last occurrence of the single character `sChar` in
// `sString`, or 0. A `sChar` of another length never matches. Positions are 16-bit:
// only the first 32767 characters of a longer text are searched.
qint16 InStrRev(const QString &sString, const QString &sChar);

} // namespace modZipManager
