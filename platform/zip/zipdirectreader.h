#pragma once

#include "platform/zip/zipformat.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class ZipBulkMemory;

struct libdeflate_decompressor;

// Reads the data of entries straight from an archive of one file, for entries that are
// not encrypted and are stored or deflated (nearly all): the local header and data in
// one read where they are small, inflated at once where they fit a block, the CRC
// taken by libdeflate. Where the entries' data lie is read from the central directory
// once and shared by every reader of the archive. Each reader serves one thread. A
// reader that checks headers compares each local header with the central directory,
// entry by entry as they are read, as unzip and 7-Zip do.
class ZipDirectReader
{
public:
    // Where an entry's data lie and what they must give.
    struct Place
    {
        quint64 header = 0; // the local header, in the file
        quint64 compressedSize = 0;
        quint64 size = 0;
        quint32 crc = 0;
        quint32 dosTime = 0;
        quint16 method = 0;
        quint16 flags = 0;
        quint16 nameLength = 0;
        qsizetype nameAt = 0; // in the directory's bytes
        bool direct = false; // read here
        bool overlaps = false; // its data overlap an earlier entry's: it is never read
        // Its recorded size runs over the whole header of another entry (or it starts
        // within another's data): it is read here only by figures its data check by.
        bool damaged = false;
    };
    // The central directory with the archive it was read from, open for reading.
    struct Directory
    {
        Directory() = default;
        ~Directory();
        Directory(const Directory &) = delete;
        Directory &operator=(const Directory &) = delete;

        // Gives back the memory of the records and places of the entries before `index`,
        // which none of its readers reads again (a listing that has passed them).
        void giveBackBefore(quint64 index) const;
        // Where the next local header after the entry's lies in the file, whichever
        // record lists it; ~0 when none does.
        quint64 nextHeader(quint64 index) const;

        int fd = -1;
        std::unique_ptr<ZipBulkMemory> room; // holds the directory's bytes
        std::unique_ptr<ZipBulkMemory> placesRoom; // holds the places
        QByteArray bytes; // over `room`
        std::span<Place> places; // by index
        // Every entry's local header in file order, where the records do not list them
        // so (else empty).
        std::vector<quint64> headersInOrder;
    };
    using Sink = std::function<bool(const char *data, qint64 size)>;

    // The central directory of the archive `path`, whose end records are `end`: every
    // record its size holds, whatever their count says; null when its bytes do not
    // hold whole records.
    static std::shared_ptr<const Directory> readDirectory(const QString &path, const ZipFormat::EndRecords &end);

    // Readers of one archive share its directory, and through it one descriptor of the
    // file (so all read the same file, whatever takes its name meanwhile).
    ZipDirectReader(std::shared_ptr<const Directory> directory, quint64 dataEnd, bool checkHeaders);
    ~ZipDirectReader();
    ZipDirectReader(const ZipDirectReader &) = delete;
    ZipDirectReader &operator=(const ZipDirectReader &) = delete;

    // Whether the entry's data are read here (also those of an entry whose place shows
    // it damaged, which only figures its data check by can read).
    bool takes(quint64 index) const;
    // Whether the entry's local header can be read (and, for a reader that checks
    // headers, agrees with the central directory); for entries read elsewhere too.
    bool headerSound(quint64 index);
    // Whether the entry's local header agrees with its record in all readers go by
    // (ZipFormat::localHeaderReadsAlike()); false also where it cannot be read.
    bool headerAgrees(quint64 index);
    // Of an entry read whole by its record, `produced` bytes, whose local header does not
    // agree: whether the record is the copy that is wrong. Its data are as long as the
    // header says and not the record, or end where the header's compressed size ends them
    // (at the next entry's header, or the directory) and not the record's.
    bool recordWrongBesideHeader(quint64 index, quint64 produced);
    // The data of the local header's extra field of that tag; empty when there is none
    // or the header cannot be read. A view of the reader's buffer, valid until the
    // reader reads again.
    QByteArray localExtra(quint64 index, quint16 tag);
    // As ZipArchiveReader::readEntry. Where the record's sizes run over another entry's
    // header or do not fit the archive, or its figures differ from the local header's
    // (or its sizes from its data descriptor's) and its data do not check by them, the
    // entry is read by the local header's method, CRC and sizes, or as far as its
    // deflate stream goes by itself, where its data check by those (WarnRecordWrong).
    int read(quint64 index, const Sink &sink);
    // An entry whose record names a method not read here, or whose record is in doubt,
    // read by its local header's figures where its data check by them; else
    // WarnUnsupported.
    int readByHeader(quint64 index, const Sink &sink);
    // Whether an entry read elsewhere (not encrypted, of a method decoded here) has a
    // record in doubt: its sizes run over another entry's header, or its method, CRC or
    // sizes differ from its local header's. readByHeader() then reads it.
    bool recordInDoubt(quint64 index);
    // The CRC and size the entry's local header gives (where it leaves them to a data
    // descriptor, and keeps none of its own: the descriptor's after the data as recorded);
    // false when neither can be read.
    bool localFigures(quint64 index, quint32 &crc, quint64 &size);
    // Whether the password passes the check of the entry's traditional encryption: the
    // last byte of its 12-byte header, decrypted, is its check byte (the CRC's high byte,
    // or the time's where the sizes follow the data).
    bool traditionalCheckPasses(quint64 index, const QByteArray &password);

private:
    // Reads the entry's local header, with as much of its data as a block holds.
    bool loadHeader(quint64 index);
    // The file's bytes [from, from + size) in the buffer (read when not there yet, with
    // up to `ahead` bytes in all); null when the file does not hold them.
    const char *bytes(quint64 from, quint64 size, quint64 ahead = 0);
    // The entry's data read by the sizes `place` gives.
    int readBy(const Place &place, const Sink &sink);
    // Whether the record's method, CRC and sizes agree with those the local header or
    // (where the header leaves them to one) the data descriptor after the data hold.
    bool figuresAgree(const Place &place);
    // The entry read where its record's sizes are in doubt.
    int readInDoubt(quint64 index, const Sink &sink);
    // Whether the data end within the archive, before the next entry's header.
    bool fitsBefore(quint64 compressedSize, quint64 limit) const;
    // The sizes of the deflate stream that starts at the entry's data and ends by itself
    // before `limit`, giving no more than `most` bytes that match the record's CRC.
    bool streamEnd(const Place &place, quint64 limit, quint64 most, Place &found);
    // The CRC and sizes of the deflate stream that starts at the entry's data and ends by
    // itself before `limit`, giving no more than `most` bytes.
    bool streamFigures(quint64 limit, quint64 most, Place &found);
    // Where the local header leaves the figures to a data descriptor: `own` (with the
    // header's method) takes those of the descriptor (zip64 or not) that follows the
    // data where they end (a deflate stream by itself, stored data at a descriptor that
    // gives their length) and agrees with them; false when none does.
    bool descriptorFigures(quint64 limit, Place &own);
    // The data descriptor at `at` (after its signature, where it has one) when it holds
    // `found`'s CRC and sizes; else null.
    const char *descriptorAt(quint64 at, const Place &found);
    int readStored(const Place &place, const Sink &sink);
    int inflateWhole(const Place &place, const Sink &sink);
    int inflateStream(const Place &place, const Sink &sink);
    // Data of the other methods a stream decoder reads (BZip2, LZMA, XZ).
    int readDecoded(const Place &place, const Sink &sink);

    // Whether the whole local header holds the name its central record holds.
    bool headerHoldsName(const Place &place, const char *header);

    std::shared_ptr<const Directory> m_directory;
    const quint64 m_dataEnd; // where the entries' data end (the central directory starts)
    const bool m_checkHeaders;
    std::vector<char> m_buffer;
    quint64 m_bufferFrom = 0; // the file's place of the buffer's first byte
    quint64 m_bufferSize = 0;
    quint64 m_loaded = ~quint64(0); // the entry whose header was read last
    bool m_headerSound = false;
    quint64 m_dataStart = 0;
    quint64 m_extraStart = 0;
    quint16 m_extraLength = 0;
    std::vector<char> m_out;
    libdeflate_decompressor *m_decompressor = nullptr;
};
