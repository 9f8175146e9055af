#pragma once

#include "platform/system/bytearena.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// The folders an extraction writes into, open as descriptors, so that its files are
// made relative to them. The extraction folder is the one the door made (its descriptor),
// never reached by its path again; below it no part of a path is followed through a
// symbolic link, whatever the archive or anyone else puts there meanwhile. A folder the
// program was given elsewhere is made and opened through the door. The folders of the
// last path stay open for the next one (an archive keeps a folder's entries together), so
// that each entry costs no folder look-ups of its own.
class ZipFolderWalk
{
public:
    // `root`: the extraction folder's path (absolute and clean), which names the paths
    // inside it; `rootFolder`: a descriptor of the folder made there, which the walk owns.
    ZipFolderWalk(const QByteArray &root, int rootFolder);
    ~ZipFolderWalk();
    ZipFolderWalk(const ZipFolderWalk &) = delete;
    ZipFolderWalk &operator=(const ZipFolderWalk &) = delete;

    enum Outcome { Opened, ThroughLink, Failed };
    // The folder `path` (absolute, as the file system's bytes), made with those above
    // it where missing: a descriptor the walk owns until the next call, or -1.
    int open(const QByteArray &path, Outcome &outcome);
    // The folder `path` where it is there, made nowhere: likewise.
    int reachExisting(const QByteArray &path, Outcome &outcome);
    // Whether `path` lies in the extraction folder.
    bool inside(const QByteArray &path) const;
    // The folders inside the extraction folder that this walk made, as their paths
    // (valid as long as the walk).
    const std::vector<QByteArrayView> &made() const { return m_made; }
    // Removes the folder `path` below the extraction folder while it is empty, in the
    // folder above it as the walk reaches it, making nothing on the way: a link put in
    // place of a folder of the path is not gone through. Whether it was removed.
    bool removeEmpty(const QByteArray &path);
    // Removes the extraction folder while it is empty, then as many as `levels` - 1 of
    // the folders above it, each while empty and while the name above still leads to the
    // folder reached from below (whatever was put at its path meanwhile stays); it stops
    // at the first that stays.
    void removeEmptyRoot(int levels);

private:
    void closeFrom(size_t depth);
    // The folder `path` as open() reaches it; folders missing on the way are made only
    // when `make` is set.
    int reach(const QByteArray &path, Outcome &outcome, bool make);

    QByteArray m_root;
    // The folders of the last path: the root first, then one per part below it.
    std::vector<std::pair<QByteArray, int>> m_open;
    int m_elsewhere = -1; // the last folder outside the root
    std::vector<QByteArrayView> m_made; // in m_madePaths
    ByteArena m_madePaths;
};
