/*
 * Decodes entries stored with LZMA or XZ: libzip hands over the compressed bytes as they lie in
 * the archive, a ZipStreamDecoder expands them block by block, and a ZipEntryOutput takes the
 * result on its way to the caller's sink. The outcome is a warning code, and 0 stands both for
 * matching data and for a sink that stopped early.
 */
#include "platform/zip/ziplzmaentry.h"

#include "platform/zip/zipresult.h"
#include "platform/zip/zipstreamdecoder.h"

#include <QByteArray>

#include <zip.h>

#include <memory>

namespace ZipLzmaEntry {

namespace {

constexpr qint64 ReadBlock = 1 << 20;

} // namespace

bool readsHere(const struct zip_stat &st)
{
    return (st.valid & ZIP_STAT_COMP_METHOD) && st.encryption_method == ZIP_EM_NONE
        && (st.comp_method == ZipStreamDecoder::MethodLzma || st.comp_method == ZipStreamDecoder::MethodXz);
}

int read(zip *archive, quint64 index, const struct zip_stat &st, const std::function<bool(const char *, qint64)> &sink)
{
    const std::unique_ptr<ZipStreamDecoder> decoder = ZipStreamDecoder::create(st.comp_method, st.size);
    if (!decoder)
        return ZipResult::WarnUnsupported;
    zip_file_t *file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    if (!file)
        return ZipResult::WarnDataError;
    const qint64 total = qint64(st.comp_size);
    QByteArray in(ReadBlock, Qt::Uninitialized);
    qint64 position = 0;
    ZipEntryOutput out(st.size, sink);
    bool stopped = false;
    int warning = 0;
    // Never asked for more than the stored bytes: libzip would then check their CRC.
    while (position < total && !warning && !stopped && !decoder->ended()) {
        const zip_int64_t n = zip_fread(file, in.data(), zip_uint64_t(std::min(ReadBlock, total - position)));
        if (n <= 0) {
            // Stored bytes are still due here, so an early end of file is damage just as a read
            // error is.
            warning = ZipResult::WarnDataError;
            break;
        }
        position += n;
        // feed() may also return false because the sink stopped, which is no damage.
        if ((!decoder->feed(in.constData(), n, out.sink(), stopped) && !stopped) || out.overlong())
            warning = ZipResult::WarnDataError;
    }
    zip_fclose(file);
    if (warning || stopped)
        return warning;
    // Looked at only after a stop is ruled out, since a stopped sink leaves the output short.
    if (!out.whole() || !decoder->ended())
        return ZipResult::WarnDataError;
    return out.crc() == st.crc ? 0 : int(ZipResult::WarnCrcError);
}

} // namespace ZipLzmaEntry
