#pragma once

#include "platform/zip/ziparchiveoperation.h"
#include "platform/zip/ziparchivewriter.h"

// The removal of entries from an archive. The entries the entry patterns take
// leave it; the others are copied as they are, after whatever stands in front of the
// archive (a self-extractor), and the archive comment stays. Without entry
// patterns nothing is removed: an empty choice never stands for every entry.
// The archive is rewritten beside itself and takes its place only when complete; a
// split set and an archive whose structure is damaged are left as they are.
class ZipRemoveOperation : private ZipArchiveOperation, private ZipWriterObserver
{
public:
    ZipRemoveOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort);

    int run();

private:
    // Why the archive may not be rewritten (a split set or volumes, damage a test finds),
    // as a result code; Success when it may.
    int refusal() const;
    // The job's thread. `writeError`: the error number of a write that failed.
    int rewrite(const ZipDirectory &existing, const QVector<ZipDirectory::Entry> &kept, int &writeError);

    // Copied entries raise nothing.
    void fileProgress(const ZipSourceFile &, quint64, quint64, bool) override {}
    void fileWarning(const ZipSourceFile &, int, bool) override {}
};
