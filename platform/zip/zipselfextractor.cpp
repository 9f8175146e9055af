#include "platform/zip/zipselfextractor.h"

#include "platform/zip/zipformat.h"

#include <QIODevice>

namespace ZipSelfExtractor {

namespace {

// The block ends with its length (4 bytes) and this mark.
const QByteArray Mark = QByteArrayLiteral("PdrlSfx1");
constexpr qint64 TrailerSize = 4 + 8;
constexpr quint32 MaxBlock = 16u << 20;

} // namespace

QByteArray block(const Texts &texts)
{
    QByteArray fields;
    ZipFormat::Writer w(fields);
    for (const QString *text : {&texts.title, &texts.introduction, &texts.success, &texts.defaultFolder, &texts.readme}) {
        const QByteArray utf8 = text->toUtf8();
        w.u32(quint32(utf8.size())).bytes(utf8);
    }
    w.u32(quint32(fields.size())).bytes(Mark);
    return fields;
}

bool readBlock(QIODevice &file, qint64 archiveStart, Texts &texts)
{
    if (archiveStart < TrailerSize || !file.seek(archiveStart - TrailerSize))
        return false;
    const QByteArray trailer = file.read(TrailerSize);
    ZipFormat::Reader t(trailer);
    const quint32 length = t.u32();
    if (!t.ok() || trailer.mid(4) != Mark || length > MaxBlock || qint64(length) > archiveStart - TrailerSize)
        return false;
    file.seek(archiveStart - TrailerSize - length);
    const QByteArray fields = file.read(length);
    ZipFormat::Reader r(fields);
    for (QString *text : {&texts.title, &texts.introduction, &texts.success, &texts.defaultFolder, &texts.readme})
        *text = QString::fromUtf8(r.bytes(r.u32()));
    return r.ok();
}

} // namespace ZipSelfExtractor
