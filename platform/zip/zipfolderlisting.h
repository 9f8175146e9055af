#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <atomic>
#include <map>
#include <utility>
#include <vector>

// What a tree of folders holds, read on several threads before it is walked: each
// folder's entries with their status, as the walk takes them (files first, then
// folders, each by name; a link to a folder sorts among the folders), and apart the
// names whose bytes do not decode as text. Links are never followed. Folders are known
// by their paths, as the file system's bytes: the folder of a path "a" is read at
// "a/name", whatever is mounted or linked elsewhere.
class ZipFolderListing
{
public:
    using Key = std::pair<quint64, quint64>; // device and inode

    struct Entry
    {
        QString name;
        QByteArray nativeName;
        // False: listed, but its status could not be read; `mode` then has only the
        // type the listing gave, if any.
        bool looked = false;
        bool sortsAsFolder = false;
        quint32 mode = 0; // type and permission bits, of a link itself
        qint64 size = 0;
        qint64 modified = 0; // milliseconds since the epoch
        qint64 accessed = 0;
        qint64 created = 0; // 0 where the file system keeps no such time
        Key key;
        int attributes = 0; // FileAttributes bits of files and folders
    };

    struct Folder
    {
        bool readable = false;
        std::vector<Entry> entries;
        QByteArrayList undecodable; // sorted by their bytes
    };

    // `recurse`: whether the folders inside those read are read too.
    ZipFolderListing(int threads, bool recurse, const std::atomic_bool &abort);

    // Reads the folder at `path` (clean and absolute; followed where it is a link) and,
    // when recursing, the folders inside it; `key` is the folder's. False when it
    // cannot be opened.
    bool read(const QByteArray &path, Key &key);
    // The folder read at `path`, or null (not read: the work was aborted, or it was
    // never reached).
    const Folder *folder(const QByteArray &path) const;
    // Forgets the folder read at `path` once it has been walked (what it holds is kept
    // elsewhere by then); a later read reads it again.
    void release(const QByteArray &path);

    // The path of `name` inside the folder at `folder`.
    static QByteArray pathInside(const QByteArray &folder, const QByteArray &name);
    // The status of `name` in the folder open as `folder` (or AT_FDCWD, with `name` a
    // path); `path` is where the entry itself is (its attributes are read there).
    static Entry lookAt(int folder, const QByteArray &name, const QByteArray &path, bool followLinks);

private:
    struct Task
    {
        QByteArray path;
        int fd; // open already, or -1
        Folder *folder; // where what it holds goes
    };
    Folder readFolder(const Task &task, std::vector<QByteArray> &inside) const;

    const int m_threads;
    const bool m_recurse;
    const std::atomic_bool &m_abort;
    std::map<QByteArray, Folder> m_folders;
};
