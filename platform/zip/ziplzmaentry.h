#pragma once

#include <QtGlobal>

#include <functional>

struct zip;
struct zip_stat;

// Entries compressed with LZMA (method 14, as 7-Zip writes them) or XZ (method 95),
// which libzip 1.7 does not read: their stored bytes from libzip, decoded by liblzma.
namespace ZipLzmaEntry {

// Whether the entry is one of those, and not encrypted.
bool readsHere(const struct zip_stat &st);

// Reads the entry's data into `sink` as ZipArchiveReader::readEntry does; a ZipResult
// warning, or 0 when the data and their CRC are sound (or the sink stopped). Not for
// encrypted entries.
int read(zip *archive, quint64 index, const struct zip_stat &st, const std::function<bool(const char *data, qint64 size)> &sink);

} // namespace ZipLzmaEntry
