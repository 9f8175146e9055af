#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

struct Iso_Image;
struct Iso_Node;
struct Iso_File;
struct iso_stream;

// What the image's file streams report while an image is written: how many files were
// opened, and the files that failed; and where they read from when the image was cached.
// Written on libisofs's writer thread, read on the user-interface thread.
class DiscFileReads
{
public:
    struct Failure
    {
        int code = 0; // 0 the file could not be opened, 1 it could not be read
        QString file;
    };

    // Starts the count of a new write.
    void reset();
    // Files opened so far in this write.
    qint64 opened() const { return m_opened.load(); }
    // The failures reported since the last call.
    QList<Failure> takeFailures();
    // Whether any file failed in this write.
    bool failed() const { return m_failed.load(); }

    void noteOpened() { ++m_opened; }
    void noteFailure(int code, const QString &file);

    // The files' data copied one after another into `file`: from now on a stream whose
    // key is listed reads from there, at its offset, instead of from its source.
    void useCache(const QString &file, const QHash<const void *, qint64> &offsets);
    void dropCache();
    // The cache file and the offset of a stream's data in it; false when the stream
    // reads from its source.
    bool cached(const void *stream, QString *file, qint64 *offset) const;

private:
    std::atomic<qint64> m_opened{0};
    std::atomic<bool> m_failed{false};
    mutable QMutex m_mutex;
    QList<Failure> m_failures;
    QString m_cacheFile;
    QHash<const void *, qint64> m_cacheOffsets;
};

namespace DiscFileStream {

// Lets the data of a file node just added flow through a stream of ours that reports to
// `reads`: the node is replaced by one with the same name and attributes. The stream
// reads the very file that was added: it never waits on a pipe, never follows a link put
// at its name since, and reads nothing another file put in its place holds. Returns the
// node now in the image, null when that failed (the node is then gone).
Iso_Node *watch(Iso_Image *image, Iso_Node *node, const std::shared_ptr<DiscFileReads> &reads);

// The path a file node's data is read from: the local file of an added file.
QString sourcePath(Iso_File *file);

// A watched file's data as the image's writer reads them.
struct Data
{
    const void *key = nullptr; // what DiscFileReads::useCache names it by
    // The stream that reads the file added and reports to `reads` how that went.
    iso_stream *stream = nullptr;
    qint64 size = 0;
};

// The watched files of the image, in the image's order: those whose data a write reads
// from their sources (the files of an imported session are on the medium already).
QList<Data> sources(Iso_Image *image);

} // namespace DiscFileStream
