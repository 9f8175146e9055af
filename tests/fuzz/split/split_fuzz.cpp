// Any bytes as a split set: the first byte chooses two or three pieces, the next ones
// where the bytes are cut; the pieces are named like a set (.z01, .z02, then .zip) and
// the set is listed, tested and extracted as the zip target does.

#include "tests/fuzz/zipcheck/zipcheck.h"

#include <QtEndian>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    ZipCheck::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // One byte for the number of pieces, then two cut points as fractions (in 2^32ths)
    // of the bytes that follow the header.
    const std::size_t header = 9;
    if (size < header)
        return 0;
    const int pieces = 2 + (data[0] & 1);
    const QByteArray bytes(reinterpret_cast<const char *>(data + header), qsizetype(size - header));
    const auto cut = [](qsizetype length, const std::uint8_t *fraction) {
        return qsizetype((quint64(length) * qFromLittleEndian<quint32>(fraction)) >> 32);
    };
    const qsizetype first = cut(bytes.size(), data + 1);
    const qsizetype second = first + cut(bytes.size() - first, data + 5);
    QList<std::pair<QString, QByteArray>> files;
    if (pieces == 2) {
        files = {{QStringLiteral("fuzz.z01"), bytes.left(first)}, {QStringLiteral("fuzz.zip"), bytes.mid(first)}};
    } else {
        files = {{QStringLiteral("fuzz.z01"), bytes.left(first)},
                 {QStringLiteral("fuzz.z02"), bytes.mid(first, second - first)},
                 {QStringLiteral("fuzz.zip"), bytes.mid(second)}};
    }
    ZipCheck::run(files);
    return 0;
}
