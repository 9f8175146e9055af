#pragma once

#include "platform/zip/ziparchivewriter.h"
#include "platform/zip/zipentrysource.h"
#include "platform/zip/zipeventpump.h"
#include "platform/zip/zipsplitsink.h"
#include "platform/zip/zipprogress.h"
#include "platform/zip/zipsettings.h"
#include "platform/zip/zipupdatesource.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ZipEngine;

// One zip or preview of the engine: finds the files, asks about each on the calling
// thread, then compresses and writes on worker threads while raising the progress.
class ZipCreateOperation : private ZipWriterObserver, private ZipDiskChanger
{
public:
    // How often at most the progress of the whole (GlobalStatus) is shown while an archive
    // is written; each file written is told (FileStatus) as it comes.
    static constexpr std::chrono::milliseconds StatusInterval{200};

    ZipCreateOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort, int threads);

    // Each raises the operation's events and returns its result code.
    int zip();
    int preview(bool computeCompressedSizes);

private:
    bool readExisting(const QString &archive);
    bool scan(ZipFoundFiles &found, const QString &archive);
    // Files and folders the scan could not read count as skipped files of the zip (a
    // folder stands for the files it holds, which nobody could list).
    void countUnreadable();
    // Leaves in `files` only those to be written.
    void preprocess(ZipFoundFiles &files);
    int skipRule(const ZipSourceFile &file) const;
    int write(const QString &archive, const ZipFoundFiles &taken, const QByteArray &comment);
    // Whether the archive an update starts from already is what this zip would write: known
    // to be as it was written (sealed), cut into pieces as this zip would cut it, its front
    // and comment the same, each file and folder taken carried over (`carried`), and every
    // other entry kept for one no longer taken.
    bool holdsAlready(const QString &archive, const ZipFoundFiles &taken, const QVector<int> &carried,
                      const QByteArray &prefix, const QByteArray &comment);
    // Whether the archive an update starts from is one file where this zip writes one, or
    // a split set whose pieces this zip's piece size would give.
    bool cutAsWritten(const QString &archive);
    // The entries of a sealed archive that stay (those `carried` over for the files taken,
    // and those kept for files no longer taken), copied in the order they lie in it, each
    // byte read once; `copied` marks the files so written. `broken` when an entry is not
    // as its record says: the archive is not as it was written.
    bool copySealed(ZipArchiveWriter &writer, const ZipFoundFiles &taken, const QVector<int> &carried,
                    const QVector<bool> &givingWay, QVector<bool> &copied, bool &broken);
    // Such an archive is left as it is: each file is told as carried over, nothing written.
    void leaveAsItIs(const ZipFoundFiles &taken, const QVector<int> &carried);
    std::optional<ZipSplitSink::Layout> pieceLayout(const QString &archive) const;
    // Whether the archive, at most m_sizeAtMost bytes, can be written at its destination
    // whatever it comes to: no file of it (the archive, or a piece of a split set) may grow
    // past the largest file the destination takes.
    bool fitsDestination(const QString &archive) const;
    bool selfExtractorPrefix(QByteArray &prefix);
    // The sink the archive is written to; an executable one (a self-extractor) is made so
    // before it takes its name. `writeError`: the error number when it cannot be opened.
    std::unique_ptr<ZipOutputSink> openSink(const QString &archive, bool executable, int &result, int &writeError);
    // The data of the files (folders have none, nor the files carried over) for the
    // compressor, each made as the compressor reaches it: the lists must stay as they
    // are while the compressor works.
    ZipTaskSource compressionTasks(const ZipFoundFiles &files, bool encrypt, const QVector<int> &carried) const;
    // For each file and folder taken, the entry of the archive the update starts from that
    // holds it as it is now (carried over instead of compressed again), or -1; empty when
    // no archive is updated.
    QVector<int> carriedEntries(const ZipFoundFiles &taken) const;
    void skipping(const ZipSourceFile &file, int reason);
    // An entry considered, and one left out: the file counts count files and links,
    // never folders; the bytes count every entry.
    void countConsidered(const ZipSourceFile &file);
    void countSkipped(const ZipSourceFile &file);
    void warn(const QString &path, int warning);
    int finish(int failure);

    // Part of a large file written so far.
    struct FilePart
    {
        QString name;
        quint64 size = 0;
        quint64 processed = 0;
        quint64 written = 0;
    };
    // On the writer's thread: shows the progress of the whole (and of the file in
    // progress) a few times a second, never while an earlier showing still waits for
    // the user-interface thread.
    void postStatus(const std::optional<FilePart> &part);
    std::function<void()> statusEvent(const std::optional<FilePart> &part);

    void fileProgress(const ZipSourceFile &file, quint64 processed, quint64 written, bool completed) override;
    void fileWarning(const ZipSourceFile &file, int warning, bool dropped) override;
    int diskNotEmpty() override;
    bool insertDisk(qint32 number) override;
    bool makeRoom(qint32 number, quint64 written) override;
    void diskRefused(const QString &reason) override;
    void partWritten(qint32 number, qint64 size, const QByteArray &digest) override;

    ZipEngine &m_engine;
    ZipSettings m_settings;
    const std::atomic_bool &m_abort;
    int m_threads;
    bool m_perFileEvents;
    ZipEventPump m_pump;
    ZipCounts m_counts;
    ZipUpdateCounts m_update; // the writer's thread while it writes
    std::atomic_bool m_statusWaiting{false};
    std::chrono::steady_clock::time_point m_nextStatus; // the writer's thread only
    // The archive an update starts from.
    ZipUpdateSource m_existing;
    bool m_hasExisting = false;
    bool m_warnings = false;
    bool m_errors = false;
    // What the scan found but could not read.
    QVector<ZipEntrySource::Problem> m_unreadable;
    // At most how many bytes the archive being written comes to; -1 before it is known.
    qint64 m_sizeAtMost = -1;
    // Why the disk in place was refused, told with the next request for a disk (the
    // writer's thread only).
    QString m_diskRefusal;
};
