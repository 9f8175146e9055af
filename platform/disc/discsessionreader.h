#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

struct Iso_Image;

// The tree of one session of a medium, read straight from the medium (a pseudo-drive's
// file or the writer's device node), without mounting it: what a file manager would
// show of the disc. Blocking: build it on a worker thread for a real drive.
class DiscSessionReader
{
public:
    // The session whose volume descriptors lie at `startBlock` (2048-byte blocks).
    DiscSessionReader(const QString &medium, qint64 startBlock);
    ~DiscSessionReader();
    DiscSessionReader(const DiscSessionReader &) = delete;
    DiscSessionReader &operator=(const DiscSessionReader &) = delete;

    bool isValid() const { return m_image != nullptr; }
    QString volumeId() const;
    // The names in the root folder, in the image's order.
    QStringList rootNames() const;
    // The image paths of every file it holds, in every folder ("/Data/Notes.txt"); a
    // folder itself is not listed.
    QStringList filePaths() const;
    // A file's data by its image path, read-only; null when there is no such file.
    std::unique_ptr<QIODevice> open(const QString &imagePath) const;

private:
    Iso_Image *m_image = nullptr;
};
