#pragma once

#include <QByteArray>
#include <QString>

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

} // namespace ZipSelfExtractor
