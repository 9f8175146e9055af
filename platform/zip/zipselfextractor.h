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

// The block, to be written between the program and the archive.
QByteArray block(const Texts &texts);
// The texts of the block that ends where the archive starts. False when there is none.
bool readBlock(QIODevice &file, qint64 archiveStart, Texts &texts);

} // namespace ZipSelfExtractor
