#pragma once

#include "platform/zip/zipfolderlisting.h"
#include "platform/zip/zipsettings.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <set>
#include <utility>

// One file or folder found under the sources.
struct ZipSourceFile
{
    QByteArray nativePath; // full path on disk, as the file system's bytes
    QString entryName; // name in the archive; folders end in "/"
    // When the name's bytes are not UTF-8 (names from old systems): the entry name's
    // bytes, stored as they are; entryName is then what they read as.
    QByteArray nativeEntryName;
    QString comment;
    bool directory = false;
    // A symbolic link, stored as a link: its target is the entry's data.
    bool link = false;
    QByteArray linkTarget;
    qint64 size = 0;
    QDateTime modified;
    QDateTime accessed;
    QDateTime created;
    int attributes = 0; // FileAttributes bits
    quint32 mode = 0; // Unix type and permission bits
    int reason = 0; // ZipResult::SkipReason the engine's own filters give, 0 when taken
    // A file as the walk found it: its data are read only while it is still that file.
    quint64 device = 0;
    quint64 inode = 0;

    // The full path on disk, as text (names that do not decode show replacement
    // characters).
    QString sourcePath() const;
    // The name's bytes in the archive: the native ones unless the name was changed.
    QByteArray entryNameBytes() const;
};
Q_DECLARE_TYPEINFO(ZipSourceFile, Q_RELOCATABLE_TYPE);

// Walks the file patterns (or, when there is none, the include masks that are
// full paths) and finds every file and folder they name, marking those that the masks
// and filters leave out. Folders are taken only with stored paths; the date and size
// filters apply to files. Symbolic links found inside a folder are taken as links, never
// followed; a source named itself is followed.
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

    QVector<ZipSourceFile> scan();
    const QVector<Problem> &problems() const { return m_problems; }
    // Pipes, sockets and devices found: they are not kept.
    const QStringList &notFiles() const { return m_notFiles; }

    // The entry name a source path is stored under.
    static QString entryNameFor(const QString &sourcePath, bool directory, bool storePaths);

private:
    void addSpec(const QString &path);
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
    QSet<QByteArray> m_seen; // files and folders reached through the listing, by path
    QSet<QByteArray> m_seenNative; // files and folders reached by the bytes of their names
    QVector<ZipSourceFile> m_files;
    QVector<Problem> m_problems;
    QStringList m_notFiles;
};
