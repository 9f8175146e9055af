#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

// One folder or file found below a source folder, in the order it is taken into the
// image (a folder before what it holds).
struct DiscSourceItem
{
    QString relativePath; // "/"-separated, below the source folder
    QString sourcePath;
    bool isDirectory = false;
    QDateTime modified;
    qint64 size = 0;
};

// Lists a source folder with its subfolders, hidden names included. A link to a file is
// followed; links to folders, links that lead nowhere and special files (devices, pipes,
// sockets) have no place in an ISO 9660 or Joliet tree and are passed over and counted,
// as are the kernel's folders /proc, /sys and /dev, whose files never end.
class DiscSourceWalk
{
public:
    // False when a folder of the tree cannot be listed (or the source is no folder).
    bool run(const QString &sourceFolder);

    const std::vector<DiscSourceItem> &items() const { return m_items; }
    int skippedCount() const { return m_skipped; }

    // Size and date of a file that a link may lead to; false for anything but a file.
    static bool readFile(const QString &path, QDateTime *modified, qint64 *size);
    // True for /proc, /sys, /dev and what lies below them.
    static bool isKernelFolder(const QString &canonicalPath);

private:
    bool walk(const QString &folder, const QString &relative);

    std::vector<DiscSourceItem> m_items;
    int m_skipped = 0;
};
