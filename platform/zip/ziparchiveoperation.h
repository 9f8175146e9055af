#pragma once

#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipentryselection.h"
#include "platform/zip/zipeventpump.h"
#include "platform/zip/zipprogress.h"
#include "platform/zip/zipsettings.h"

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class ZipEngine;

// What the operations on an existing archive share: the engine whose events they
// raise, its settings as the operation started, the abort flag, the pump that brings
// the worker's events to the calling thread, the counts, and the result that warnings
// turn a success into. The members not marked otherwise belong to the calling thread.
class ZipArchiveOperation
{
public:
    // Why a restore refuses the entry by its name, wherever it restores to (with the
    // paths the archive stores; ZipExtractPath::place): a name holding a NUL
    // (WarnNameWithNul), or one that leads outside the folder (WarnUnsafeName: absolute, a
    // drive, ".." above it); 0 when it does not. A test judges every entry by it, as a
    // restore does.
    static int nameRefusal(const ZipEntryInfo &entry);

protected:
    ZipArchiveOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort);

    // Opens the settings' archive, asking for a disk through InsertDisk; a result code.
    // Each damaged, missing or short file of the archive is warned of by its name.
    int open(ZipArchiveReader &reader, ZipArchiveReader::HeaderCheck check);
    // The entries the patterns choose among those named (full names).
    ZipEntrySelection selection(const QSet<QString> &entryNames) const;
    ZipEntrySelection selection(const ZipArchiveReader &reader) const;
    // An entry of the archive by its place there.
    struct Chosen
    {
        quint64 index = 0;
        ZipEntryInfo entry;
    };
    // The places of the entries the patterns choose and `keep` accepts, in archive order,
    // counted into the totals, without describing them (names are read only where
    // patterns are given).
    QVector<quint64> takeChosenPlaces(const ZipArchiveReader &reader, const std::function<bool(quint64 index)> &keep = {});
    void warn(const QString &name, int warning);
    // SkippingFile, and the entry counted as skipped.
    void skip(const ZipEntryInfo &entry, int reason);
    void countSkipped(const ZipEntryInfo &entry);
    // Part of an entry read (`done` of its bytes): FileStatus, and GlobalStatus with
    // those bytes counted, so that progress follows a large entry; when asked for.
    void entryProgress(const ZipEntryInfo &entry, quint64 done);
    // An entry the worker is done with: warned of where there is a warning, counted as
    // skipped where that is an error, else as processed with the bytes it gave;
    // FileStatus and GlobalStatus when asked for.
    void entryDone(const ZipEntryInfo &entry, int warning, quint64 bytesOutput);
    // Raises ProcessCompleted with the result, a success made 526 or 527 by the
    // warnings, and returns it: 526 where the only error is a damaged record of the
    // archive (WarnArchiveDamaged) and every file chosen was processed.
    int finish(int result);
    // Whether an error was warned of, and the one warned of most often (the first of
    // those warned of as often).
    bool anyError() const { return !m_errorCounts.empty(); }
    int commonestError() const;

    ZipEngine &m_engine;
    const ZipSettings &m_settings;
    const std::atomic_bool &m_abort;
    const bool m_perFileEvents; // Warning and SkippingFile
    // The events of each entry read (FileStatus, GlobalStatus, TestingFile) are raised:
    // asked for, and a handler listens.
    const bool m_entryEvents;
    ZipEventPump m_pump;
    ZipCounts m_counts;

private:
    bool m_warnings = false;
    bool m_errors = false;
    // Each error warned of and how often, in the order first warned of.
    std::vector<std::pair<int, qsizetype>> m_errorCounts;
};
