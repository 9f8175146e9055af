#include "platform/zip/zipselfextractor.h"

#include "platform/zip/zipformat.h"
#include "platform/zip/zipselfextractorblock.h"

#include <QIODevice>

namespace ZipSelfExtractor {

namespace {

using namespace ZipSelfExtractorBlock;

const QByteArray BlockMark(Mark, MarkSize);

// Read at once while looking for the block's mark.
constexpr qint64 MarkSearchBlock = 1 << 20;

// Whether `fields` are the block's texts, each whole, and nothing else.
bool textsWhole(const QByteArray &fields)
{
    ZipFormat::Reader r(fields);
    for (int text = 0; text < TextCount; ++text)
        r.skip(qsizetype(r.u32()));
    return r.ok() && r.atEnd();
}

// Whether the block's mark at `at` ends a block: its fields' length before it, and
// those fields the texts.
bool endsBlock(QIODevice &file, qint64 at)
{
    if (at < 4 || !file.seek(at - 4))
        return false;
    const QByteArray lengthBytes = file.read(4);
    ZipFormat::Reader length(lengthBytes);
    const quint32 fieldsSize = length.u32();
    if (!length.ok() || fieldsSize > MaxFieldsSize || qint64(fieldsSize) > at - 4 || !file.seek(at - 4 - qint64(fieldsSize)))
        return false;
    return textsWhole(file.read(qint64(fieldsSize)));
}

} // namespace

QByteArray block(const Texts &texts)
{
    QByteArray fields;
    ZipFormat::Writer w(fields);
    for (const QString *text : {&texts.title, &texts.introduction, &texts.success, &texts.defaultFolder, &texts.readme}) {
        const QByteArray utf8 = text->toUtf8();
        w.u32(quint32(utf8.size())).bytes(utf8);
    }
    w.u32(quint32(fields.size())).bytes(BlockMark);
    return fields;
}

qint64 archiveStart(QIODevice &file, qint64 most)
{
    for (qint64 from = 0; from < most; from += MarkSearchBlock) {
        if (!file.seek(from))
            return -1;
        // Past the block by a mark, to find one that straddles its end.
        const QByteArray bytes = file.read(MarkSearchBlock + MarkSize - 1);
        for (qsizetype at = bytes.indexOf(BlockMark); at >= 0 && at < MarkSearchBlock; at = bytes.indexOf(BlockMark, at + 1)) {
            if (endsBlock(file, from + at))
                return from + at + MarkSize;
        }
        if (bytes.size() < MarkSearchBlock + MarkSize - 1)
            break;
    }
    return -1;
}

} // namespace ZipSelfExtractor
