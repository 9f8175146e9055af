/*
 * Packs five texts into one buffer, each behind its UTF-8 byte count, and closes it with a trailer
 * from which a reader can step back to their start.
 */
#include "platform/zip/zipselfextractor.h"

#include "platform/zip/zipformat.h"
#include "platform/zip/zipselfextractorblock.h"


namespace ZipSelfExtractor {

namespace {

using namespace ZipSelfExtractorBlock;

const QByteArray BlockMark(Mark, MarkSize);

} // namespace

QByteArray block(const Texts &texts)
{
    QByteArray fields;
    ZipFormat::Writer w(fields);
    for (const QString *text : {&texts.title, &texts.introduction, &texts.success, &texts.defaultFolder, &texts.readme}) {
        const QByteArray utf8 = text->toUtf8();
        w.u32(quint32(utf8.size())).bytes(utf8);
    }
    // The size is taken before the length itself is appended: five empty texts give 20.
    w.u32(quint32(fields.size())).bytes(BlockMark);
    return fields;
}

} // namespace ZipSelfExtractor
