#include "platform/zip/zipselfextractor.h"

#include "platform/zip/zipformat.h"
#include "platform/zip/zipselfextractorblock.h"

#include <QIODevice>

#include <algorithm>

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
    w.u32(quint32(fields.size())).bytes(BlockMark);
    return fields;
}

qint64 archiveStart(QIODevice &file, qint64 most)
{
    const auto read = [&file](std::uint64_t offset, unsigned char *data, std::size_t size) -> std::size_t {
        if (!file.seek(qint64(offset)))
            return 0;
        return std::size_t(std::max<qint64>(file.read(reinterpret_cast<char *>(data), qint64(size)), 0));
    };
    return ZipSelfExtractorBlock::archiveStart(read, std::uint64_t(std::max<qint64>(most, 0)));
}

} // namespace ZipSelfExtractor
