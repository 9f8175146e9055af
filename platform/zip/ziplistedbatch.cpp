/*
 * Packs listing entries into plain records, with the names and comments joined in one byte block
 * that each record points into by offset and lengths. The views given out point into that block,
 * so they hold only until the next add(), which may move it.
 */
#include "platform/zip/ziplistedbatch.h"

#include "platform/zip/ziparchivereader.h"

namespace {

qint64 listedTime(const QDateTime &time)
{
    // Zero and negative values are real times (1970 and before), so a missing time needs a value
    // of its own.
    return time.isValid() ? time.toMSecsSinceEpoch() : ZipListedBatch::NoTime;
}

} // namespace

void ZipListedBatch::add(quint64 index, const ZipEntryInfo &entry, bool excluded)
{
    // A name that is not UTF-8 keeps its own bytes, which its text shows as replacement
    // characters.
    const QByteArray name = entry.nameBytes();
    const QByteArray comment = entry.comment.toUtf8();
    const qint64 size = entry.sizeUnknown ? UnknownSize : qint64(entry.size);
    const qint64 compressedSize = entry.sizeUnknown ? UnknownSize : qint64(entry.compressedSize);
    // The block's size is the name's offset only while the texts are not yet appended, so the
    // record goes in first.
    m_entries.push_back({index, size, compressedSize, listedTime(entry.modified),
                         listedTime(entry.accessed), listedTime(entry.created), quint32(m_texts.size()),
                         quint32(name.size()), quint32(comment.size()), entry.crc, qint32(entry.attributes), entry.disk,
                         qint16(entry.method), entry.encrypted, excluded, entry.isSymLink(), quint16(entry.unixMode)});
    m_texts += name;
    m_texts += comment;
}

QByteArrayView ZipListedBatch::name(const Entry &entry) const
{
    return QByteArrayView(m_texts.constData() + entry.textAt, entry.nameBytes);
}

QByteArrayView ZipListedBatch::comment(const Entry &entry) const
{
    return QByteArrayView(m_texts.constData() + entry.textAt + entry.nameBytes, entry.commentBytes);
}
