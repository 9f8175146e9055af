#pragma once

#include "platform/zip/ziparchiveoperation.h"

// The extraction of an archive into the extraction folder: every entry the entry
// patterns take, unless a filter or a skip rule leaves it out or the handler of
// UnzipPreprocessingFile skips it. An entry whose name leads outside the folder, or
// whose destination lies behind a symbolic link, is refused with a warning, and the
// rest of the archive is still extracted. A file appears only once its entry has been
// read whole and sound, so a damaged entry or an abort leaves an existing file as it
// was.
class ZipUnzipOperation : private ZipArchiveOperation
{
public:
    // `askBeforeEach`: UnzipPreprocessingFile has a handler to wait for.
    ZipUnzipOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort, bool askBeforeEach);

    int run();

private:
    // The job's thread.
    void process(const ZipArchiveReader &reader, quint64 index, const QString &folder);
    int skipRule(const ZipEntryInfo &entry, const QDateTime &existingModified, bool exists) const;
    // A warning, or 0 when the entry was extracted (or the extraction aborted);
    // `destination` as the file system's bytes.
    int extract(const ZipArchiveReader &reader, quint64 index, const ZipEntryInfo &entry, const QByteArray &destination);
    int extractLink(const ZipArchiveReader &reader, quint64 index, const QByteArray &destination);

    // Waiting for a handler's answer costs a round trip per entry: only when there is one.
    const bool m_askBeforeEach;
};
