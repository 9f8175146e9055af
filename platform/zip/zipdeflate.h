#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>

struct libdeflate_compressor;

// Raw deflate for one worker thread. Whole files go through libdeflate in one call;
// large files are cut into chunks that zlib compresses on their own, each primed with
// the window before it and ended by a sync flush (the last one by the final block), so
// that the chunks joined in order form one deflate stream.
class ZipDeflater
{
public:
    // The window a chunk needs from the data before it.
    static constexpr int WindowSize = 32768;

    ZipDeflater();
    ~ZipDeflater();
    ZipDeflater(const ZipDeflater &) = delete;
    ZipDeflater &operator=(const ZipDeflater &) = delete;

    // Each writes its output into `out`, whose room is used where it suffices.

    // The deflated data; false when they are not smaller than the input.
    bool deflateWhole(const char *data, qsizetype size, int level, QByteArray &out);

    // One chunk of a stream: `window` is the data just before it (up to WindowSize
    // bytes, empty for the first chunk). When deflating does not make the chunk smaller
    // (or libdeflate's fastest level does not) it is kept in stored blocks.
    void deflateChunk(const QByteArray &window, const char *data, qsizetype size, int level, bool last, QByteArray &out);

    // A chunk of stored blocks, and the empty final block that ends a stream early.
    static void storedBlocks(const char *data, qsizetype size, bool last, QByteArray &out);
    static QByteArray emptyFinalBlock();

private:
    libdeflate_compressor *compressorFor(int level);
    // Whether libdeflate's fastest level makes the data shorter.
    bool shortens(const char *data, qsizetype size);
    // One compressor per libdeflate level in use.
    std::array<libdeflate_compressor *, 13> m_compressors{};
    QByteArray m_probe; // the fastest level's output, thrown away
};
