#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// A self-extracting archive is our extractor program, then a block with the texts it
// shows, then the archive (whose offsets count from the start of the file).
namespace ZipSelfExtractor {

struct Texts
{
    QString title;
    QString introduction; // shown before extracting
    QString success; // shown after extracting
    QString defaultFolder; // proposed as the folder to extract to
    QString readme; // the text of the readme file, shown at the end
};

// The block, to be written between the program and the archive (its layout:
// zipselfextractorblock.h).
QByteArray block(const Texts &texts);

// Where the archive behind our extractor starts: right after a block whose texts stand
// whole before its mark, found within the file's first `most` bytes; -1 when there is
// none (another front, or none at all). Its end records need not be whole.
qint64 archiveStart(QIODevice &file, qint64 most);

} // namespace ZipSelfExtractor
