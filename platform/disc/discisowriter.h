#pragma once

#include <QString>
#include <QStringList>

struct Iso_Image;

// How an image's names and volume are written.
struct DiscIsoSettings
{
    QString volumeLabel;
    bool joliet = true;
    // 8.3 names (ISO 9660 level 1, files below 4 GiB). Otherwise level 3: names of up to
    // 31 characters and files of 4 GiB or more in several extents.
    bool level1Names = false;
};

// Turns a libisofs image into the bytes of an ISO file: ISO 9660 with Rock Ridge (exact
// names, dates and modes for Unix readers) and, when asked, a Joliet tree.
class DiscIsoWriter
{
public:
    static constexpr qint64 BlockBytes = 2048;

    // The image's size in blocks as it would be written now; -1 when it cannot be built.
    static qint64 sizeBlocks(Iso_Image *image, const DiscIsoSettings &settings);

    // Writes the image to `fileName` through a temporary file in the same folder that
    // takes the name only when the image is whole; on failure the old file stays as it
    // was and no temporary file remains. Any thread; the image must not change meanwhile.
    static bool save(Iso_Image *image, const DiscIsoSettings &settings, const QString &fileName,
                     QStringList *messages);

    // Gives the image the settings that live in it (the volume id).
    static void applySettings(Iso_Image *image, const DiscIsoSettings &settings);
};
