/*
 * Decodes AES-encrypted zip entries in one streaming pass over the stored bytes that libzip hands
 * out still encrypted. A caller asks checkedByCodeOnly() whether an entry belongs here, then
 * read() splits its bytes into header, data and authentication code. The sink gets decoded data
 * before that code is compared, so what it received counts as sound only once a full read returns
 * 0. fieldSound() and standInField() deal with the extra field alone.
 */
#include "platform/zip/zipaesentry.h"

#include "platform/zip/zipcrypto.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipstreamdecoder.h"
#include "platform/zip/zipresult.h"

#include <zip.h>

#include <memory>

namespace ZipAesEntry {

namespace {

constexpr qint64 ReadBlock = 1 << 20;

// The salt is half as long as the key: 8 bytes for 128 bits, 12 for 192. Any other method gets 16,
// so callers must have ruled out entries that are not AES.
int saltSize(quint16 encryptionMethod)
{
    return encryptionMethod == ZIP_EM_AES_128 ? 8 : encryptionMethod == ZIP_EM_AES_192 ? 12 : 16;
}

} // namespace

// A deflated AES entry with a CRC other than 0 goes to libzip; the same entry with CRC 0 is read
// here. Empty entries are not taken.
bool checkedByCodeOnly(const struct zip_stat &st)
{
    const bool aes = (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
        && (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192
            || st.encryption_method == ZIP_EM_AES_256);
    // Entries that keep a CRC and whose method libzip reads are left to libzip.
    const bool crcOnly = (st.valid & ZIP_STAT_CRC) && st.crc != 0 && zip_compression_method_supported(st.comp_method, 0);
    return aes && ZipStreamDecoder::supports(st.comp_method) && !crcOnly && st.size > 0;
}

bool fieldSound(const QByteArray &extra)
{
    const QByteArray field = ZipFormat::extraView(extra, ZipFormat::TagAes);
    ZipFormat::Reader r(field);
    const quint16 version = r.u16();
    const quint8 vendor[2] = {r.u8(), r.u8()};
    const quint8 strength = r.u8();
    r.skip(2); // the method of the data under the encryption
    // Asked once after the last read, so a field shorter than its 7 bytes (version 2, vendor 2,
    // strength 1, method 2) is refused.
    return r.ok() && (version == 1 || version == 2) && vendor[0] == 'A' && vendor[1] == 'E' && strength >= 1
        && strength <= 3;
}

QByteArray standInField()
{
    QByteArray data;
    ZipFormat::Writer(data).u16(2).u8('A').u8('E').u8(3).u16(ZipFormat::MethodStored);
    return ZipFormat::extraField(ZipFormat::TagAes, data);
}

int read(zip *archive, quint64 index, const struct zip_stat &st, const QByteArray &password,
         const std::function<bool(const char *, qint64)> &sink)
{
    if (password.isEmpty())
        return ZipResult::WarnWrongPassword;
    const qint64 salt = saltSize(st.encryption_method);
    // Stored order is salt, password verifier, data, code. With AES-256, a 2-byte verifier and a
    // 10-byte code, 128 stored bytes give head 18 and dataEnd 118, so 100 bytes of data.
    const qint64 head = salt + ZipAesEncryptor::VerifierSize;
    const qint64 total = qint64(st.comp_size);
    const qint64 dataEnd = total - ZipAesEncryptor::MacSize;
    if (dataEnd < head)
        return ZipResult::WarnDataError;
    zip_file_t *file = zip_fopen_index(archive, index, ZIP_FL_ENCRYPTED);
    if (!file)
        return ZipResult::WarnDataError;

    const std::unique_ptr<ZipStreamDecoder> decoder = ZipStreamDecoder::create(st.comp_method, st.size);
    if (!decoder) {
        // Nothing owns the file handle, so this return closes it by hand; the loop below leaves by
        // its flags or a break to reach the common close.
        zip_fclose(file);
        return ZipResult::WarnUnsupported;
    }
    std::unique_ptr<ZipAesDecryptor> aes;
    QByteArray header;
    QByteArray code;
    QByteArray buffer(ReadBlock, Qt::Uninitialized);
    qint64 position = 0;
    ZipEntryOutput out(st.size, sink);
    bool stopped = false;
    int warning = 0;
    // Never asked for more than the stored bytes: libzip would then check their CRC.
    while (position < total && !warning && !stopped) {
        const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(std::min(ReadBlock, total - position)));
        // An end of file here also means fewer bytes than the directory promised.
        if (n <= 0) {
            warning = ZipResult::WarnDataError;
            break;
        }
        const qint64 end = position + n;
        char *bytes = buffer.data();
        if (position < head) {
            const qint64 take = std::min(end, head) - position;
            header.append(bytes, take);
            // The header may arrive over several reads. It fills up once, and data are decrypted
            // only past it, so `aes` is set before its first use.
            if (header.size() == head) {
                aes = std::make_unique<ZipAesDecryptor>(password, header.left(salt));
                if (!aes->passwordMatches(header.mid(salt)))
                    warning = ZipResult::WarnWrongPassword;
            }
        }
        // Clips the block to the encrypted data, since one block may hold header, data and code
        // together: for a block of 0 to 128 in the example above, 18 to 118 is decrypted.
        const qint64 from = std::max(position, head);
        const qint64 to = std::min(end, dataEnd);
        if (!warning && from < to) {
            char *data = bytes + (from - position);
            aes->decrypt(data, to - from);
            // A failed feed with `stopped` set is the sink's refusal, not damage.
            if (!decoder->feed(data, to - from, out.sink(), stopped) && !stopped)
                warning = ZipResult::WarnDataError;
            if (out.overlong())
                warning = ZipResult::WarnDataError;
        }
        if (end > dataEnd) {
            const qint64 codeFrom = std::max(position, dataEnd);
            code.append(bytes + (codeFrom - position), end - codeFrom);
        }
        position = end;
    }
    zip_fclose(file);
    // A sink that stopped early gets 0 without the code being compared, as the rest was never
    // read.
    if (warning || stopped)
        return warning;
    const bool complete = decoder->ended() && out.whole();
    if (!complete || !aes->authentic(code))
        return ZipResult::WarnDataError;
    // AE-1 entries keep the CRC too (AE-2 entries keep 0 there).
    return st.crc == 0 || out.crc() == st.crc ? 0 : int(ZipResult::WarnCrcError);
}

} // namespace ZipAesEntry
