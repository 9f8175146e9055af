#pragma once

#include "platform/zip/zipcarryover.h"
#include "platform/zip/zipcompressor.h"
#include "platform/zip/zipcrypto.h"
#include "platform/zip/zipdirectory.h"
#include "platform/zip/zipentrysource.h"
#include "platform/zip/zipformat.h"

#include <QFile>
#include <QVector>

#include <vector>

class ZipEntryCheck;
class ZipOutputSink;
struct ZipSettings;

// What the writer reports while it works (called on the writer's thread).
class ZipWriterObserver
{
public:
    virtual ~ZipWriterObserver() = default;
    virtual void fileProgress(const ZipSourceFile &file, quint64 processed, quint64 written, bool completed) = 0;
    // A problem with a file: `dropped` when it was left out of the archive.
    virtual void fileWarning(const ZipSourceFile &file, int warning, bool dropped) = 0;
};

// Writes the entries of an archive in order to a sink, then its central directory:
// new files from the compressor, folders, and entries of an earlier archive copied as
// they are.
class ZipArchiveWriter
{
public:
    ZipArchiveWriter(ZipOutputSink &sink, const ZipSettings &settings, ZipWriterObserver &observer);

    // The encryption of new entries (whole files are encrypted by the compressor).
    const ZipEntryCipher &cipher() const { return m_cipher; }

    // Each returns false when the sink failed or the operation was aborted.
    // An entry of another archive copied as it is stored, with the local header and data
    // descriptor it has where they agree with its central record, else with those the
    // record gives: none is written that disagrees with the entry's record. Its data is
    // checked on the way; damaged data is copied as it is and reported (WarnCrcError,
    // under the entry's name). The entry's local record must be known
    // (ZipDirectory::localRecord()).
    bool copyEntry(QIODevice &archive, const ZipDirectory::Entry &entry);
    // An entry of an earlier archive that holds `file` as it is now, read and checked
    // (ZipCarryOver): copied as it is stored and counted as the file written when it holds
    // what its central record says (a large one is checked here first). Otherwise nothing
    // is written and `unsound` is set: the file is to be compressed again.
    bool carryOver(QIODevice &archive, const ZipCarryOver::Record &carried, const ZipSourceFile &file, bool &unsound);
    // An entry of an archive known to be as it was written (its seal), copied as it is
    // stored without its data checked: its local header, data and data descriptor read
    // once, one after the other (as ZipSealedRead proves them). `unsound` when its local
    // header or descriptor disagree with its central record: the archive is not as it was
    // written, and what was written of the entry is no use. Where `file` is given, the
    // entry holds it (carried over) and is counted as the file written.
    bool copySealed(QIODevice &archive, const ZipDirectory::Entry &entry, bool &unsound,
                    const ZipSourceFile *file = nullptr);
    // Bytes of another file as they are (what stands in front of an archive), shown to
    // `check` when given.
    bool copyBytes(QIODevice &source, quint64 offset, quint64 length, ZipEntryCheck *check = nullptr);
    bool writeDirectory(const ZipSourceFile &folder);
    // Sets `dropped` when the file could not be read at all and was left out.
    bool writeFile(const ZipSourceFile &file, ZipParallelCompressor &compressor, bool &dropped);
    // The central directory and end records; does not commit the sink.
    bool finish(const QByteArray &comment);

    // The external attributes of a file's entry: its Unix mode and its MS-DOS attributes.
    static quint32 externalAttributes(const ZipSourceFile &file);

private:
    ZipFormat::EntryRecord baseRecord(const ZipSourceFile &file) const;
    // A record too large to be read whole, checked as it is read.
    bool largeRecordSound(QIODevice &archive, const ZipDirectory::Entry &entry);
    // A record read whole.
    bool writeRecord(const ZipDirectory::Entry &entry, const QByteArray &bytes);
    // The entry's local header, data and data descriptor, the data shown to `check` when given.
    bool copyRecord(QIODevice &archive, const ZipDirectory::Entry &entry, ZipEntryCheck *check);
    // The entry with the local header and data descriptor given, its data copied from the
    // archive (shown to `check` when given).
    bool writeCopied(QIODevice &archive, const ZipDirectory::Entry &entry, const QByteArray &header,
                     const QByteArray &descriptor, ZipEntryCheck *check);
    // Where a local header of `headerSize` bytes starts: whole within one piece.
    bool placeHeader(ZipFormat::EntryRecord &record, quint64 headerSize, bool dataFollows);
    QByteArray timeAndNameExtras(const ZipSourceFile &file, const QByteArray &name, bool local) const;
    bool writeStreamed(const ZipSourceFile &file, ZipFormat::EntryRecord record, ZipParallelCompressor &compressor,
                       ZipCompressedPiece &first);
    // Adds the entry's header to the central directory.
    void addToDirectory(const ZipFormat::EntryRecord &record);

    ZipOutputSink &m_sink;
    const ZipSettings &m_settings;
    ZipWriterObserver &m_observer;
    ZipEntryCipher m_cipher;
    // The central directory as it will be written, header after header, in blocks of
    // a fixed size that are never copied as it grows (an entry costs its header's bytes,
    // whatever the number of entries), and the size of each header.
    std::vector<QByteArray> m_directory;
    std::vector<quint32> m_headerSizes;
    quint64 m_directorySize = 0;
    ZipCompressedPiece m_piece; // the last piece written, whose buffers the next one reuses
};
