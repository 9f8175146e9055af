#pragma once

#include "platform/zip/zipfolderlisting.h"
#include "platform/zip/zipfoundfiles.h"
#include "platform/zip/zipsettings.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <set>
#include <utility>

// Walks the file patterns (or, when there is none, the include masks that are
// full paths) and finds every file and folder they name, marking those that the masks
// and filters leave out. Folders are taken only with stored paths; the date and size
// filters apply to files. Symbolic links found inside a folder are taken as links, never
// followed; a source named itself is followed, and a link that it is or lies through is
// then not taken (what it leads to is, at its path). What two sources both reach is
// taken once, and the source that reached it again is named.
class ZipEntrySource
{
public:
    struct Problem
    {
        QString path;
        int warning;
    };

    // `threads`: how many threads read the folders.
    ZipEntrySource(const ZipSettings &settings, const std::atomic_bool &abort, int threads);

    // Paths that are never taken (the archive itself and its temporary file), also where
    // a link leads to them.
    void leaveOut(const QString &path);

    ZipFoundFiles scan();
    const QVector<Problem> &problems() const { return m_problems; }
    // Pipes, sockets and devices found: they are not kept.
    const QStringList &notFiles() const { return m_notFiles; }

    // The entry name a source path is stored under.
    static QString entryNameFor(const QString &sourcePath, bool directory, bool storePaths);

private:
    void addSpec(const QString &path);
    // The paths a source lies through (a source that is a link is followed): its own, and
    // the folders above it.
    void followSource(const QByteArray &native);
    // A link found in a folder is not stored where a source lies through it: the source
    // stores what it leads to at its path.
    void dropLinksToSources();
    void walk(const QString &folder, const QString &pattern);
    // The folder read at `native` (its clean path as bytes, `folder` as text), whose device
    // and inode are `key`.
    void walkInside(const ZipFolderListing::Key &key, const QString &folder, const QByteArray &native, const QString &pattern);
    void addEntry(const QString &path, const QByteArray &native, const ZipFolderListing::Entry &status);
    // A symbolic link, by the bytes of its path; `nativeEntryName` when the name does not decode.
    void addLink(const QByteArray &native, const QByteArray &nativeEntryName);
    // A file or folder by the bytes of its name, under a folder given the same way.
    void addNative(const QByteArray &folder, const QByteArray &name, const QString &pattern);
    void walkNative(const QByteArray &folder, const QString &pattern);
    bool leftOut(const QByteArray &native, const ZipFolderListing::Key &key) const;

    const ZipSettings &m_settings;
    const std::atomic_bool &m_abort;
    ZipFolderListing m_listing;
    QSet<QByteArray> m_leaveOut;
    std::set<ZipFolderListing::Key> m_leaveOutFiles;
    std::set<ZipFolderListing::Key> m_walkedFolders; // the folders the walk is inside
    // Files and folders reached through the listing, by path: made once a second source
    // starts (only another source can lead to a path again).
    QSet<QByteArray> m_seen;
    bool m_seenKept = false;
    QSet<QByteArray> m_seenNative; // files and folders reached by the bytes of their names
    qsizetype m_met = 0; // files and folders reached again, by another source
    QSet<QByteArray> m_throughSources; // followSource()
    ZipFoundFiles m_files;
    QVector<Problem> m_problems;
    QStringList m_notFiles;
};
