#pragma once

#include <QByteArray>

#include <functional>

struct zip;
struct zip_stat;

// Entries under WinZip AES whose CRC field is 0 (AE-2): their authentication code is
// their check, they keep no CRC. libzip 1.7 compares the CRC of every entry it reads
// whole against that field, so these entries are read here, whatever method their AES
// extra field names (7-Zip writes BZip2 and LZMA so too), and so are AES entries of
// methods libzip lacks: their stored bytes from libzip, decrypted, authenticated and
// decoded by us.
namespace ZipAesEntry {

bool checkedByCodeOnly(const struct zip_stat &st);

// Reads the entry's data into `sink` as ZipArchiveReader::readEntry does; a ZipResult
// warning, or 0 when the data and their authentication code are sound (or the sink
// stopped).
int read(zip *archive, quint64 index, const struct zip_stat &st, const QByteArray &password,
         const std::function<bool(const char *data, qint64 size)> &sink);

} // namespace ZipAesEntry
