#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

struct Iso_Image;
struct Iso_Node;
struct Iso_File;

// What the image's file streams report while an image is written: how many files were
// opened, and the files that failed. Written on libisofs's writer thread, read on the
// user-interface thread.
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

private:
    std::atomic<qint64> m_opened{0};
    std::atomic<bool> m_failed{false};
    QMutex m_mutex;
    QList<Failure> m_failures;
};

namespace DiscFileStream {

// Lets the data of a file node just added flow through a stream of ours that reports to
// `reads`: the node is replaced by one with the same name and attributes. Returns the
// node now in the image, null when that failed (the node is then gone).
Iso_Node *watch(Iso_Image *image, Iso_Node *node, const std::shared_ptr<DiscFileReads> &reads);

// The path a file node's data is read from: the local file of an added file.
QString sourcePath(Iso_File *file);

} // namespace DiscFileStream
