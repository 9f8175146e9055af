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

// Whether the AES extra field among the extra fields `extra` is one this reader knows
// (AE-1 or AE-2, the vendor's mark, a key of 128, 192 or 256 bits); libzip refuses a
// directory that holds another.
bool fieldSound(const QByteArray &extra);
// A sound AES field, for the record of an entry whose own field is not: it lets the
// rest of the directory be read, the entry's data never are.
QByteArray standInField();

// Reads the entry's data into `sink` as ZipArchiveReader::readEntry does; a ZipResult
// warning, or 0 when the data and their authentication code are sound (or the sink
// stopped).
int read(zip *archive, quint64 index, const struct zip_stat &st, const QByteArray &password,
         const std::function<bool(const char *data, qint64 size)> &sink);

} // namespace ZipAesEntry
