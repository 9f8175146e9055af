/*
 * Derives keys from a password and turns entry data into encrypted bytes in place, or back again.
 * WinZipAes holds the keystream position and the running HMAC, and both AES directions share it
 * through their State structs, differing only in whether they authenticate after or before
 * applying the keystream. An encryptor gives its header first, then takes the data in order, piece
 * by piece, and gives its trailer last; the ciphers carry state between pieces, so none may be
 * skipped or repeated. ZipEntryCipher picks the cipher and marks the entry's record to match. A
 * failing OpenSSL call ends in a thrown ComponentError.
 */
#include "platform/zip/zipcrypto.h"

#include "platform/ole/componenterror.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipsettings.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <cstring>

namespace {

constexpr int KeySize = 32;
constexpr int Iterations = 1000;
// Blocks of 16 bytes made per OpenSSL call: 256 give 4096 bytes of keystream.
constexpr int KeystreamBlocks = 256;

[[noreturn]] void cryptoFailure(const char *what)
{
    throw ComponentError(51, QStringLiteral("Encryption failed: %1").arg(QLatin1String(what)),
                         QStringLiteral("ZipEngine"));
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), size) != 1)
        cryptoFailure("no random bytes");
    return bytes;
}

} // namespace

// WinZip AES: keys derived from the password and salt, AES in counter mode (a
// little-endian counter from 1) and HMAC-SHA1 over the encrypted data. Outside the
// unnamed namespace: the two ciphers' states, which the header declares, derive from it.
class WinZipAes
{
public:
    WinZipAes(const QByteArray &password, const QByteArray &salt, int keySize)
        : salt(salt)
    {
        // Sized for the largest key; shorter keys fill only the front. With a 32-byte key, 66
        // bytes are derived: 0 to 31 the AES key, 32 to 63 the HMAC key, 64 and 65 the verifier.
        unsigned char keys[2 * KeySize + ZipAesEncryptor::VerifierSize];
        const int derived = 2 * keySize + ZipAesEncryptor::VerifierSize;
        if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                                   reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), Iterations,
                                   derived, keys) != 1)
            cryptoFailure("key derivation");
        verifier = QByteArray(reinterpret_cast<const char *>(keys + 2 * keySize), ZipAesEncryptor::VerifierSize);

        // ECB encrypts bare counter blocks here, never the data itself; the output is the
        // keystream, so decryption needs the encrypting direction too.
        const EVP_CIPHER *aes = keySize == 16 ? EVP_aes_128_ecb() : keySize == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
        cipher = EVP_CIPHER_CTX_new();
        if (!cipher || EVP_EncryptInit_ex(cipher, aes, nullptr, keys, nullptr) != 1)
            cryptoFailure("AES key");
        EVP_CIPHER_CTX_set_padding(cipher, 0);

        macType = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        mac = macType ? EVP_MAC_CTX_new(macType) : nullptr;
        // A writable array because the OSSL_PARAM constructor takes a non-const pointer; the
        // length 0 passed with it makes OpenSSL measure the string.
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
        if (!mac || EVP_MAC_init(mac, keys + keySize, size_t(keySize), params) != 1)
            cryptoFailure("HMAC key");
    }

    ~WinZipAes()
    {
        EVP_MAC_CTX_free(mac);
        EVP_MAC_free(macType);
        EVP_CIPHER_CTX_free(cipher);
    }

    // The destructor frees the raw OpenSSL contexts, so a copy would free them twice.
    WinZipAes(const WinZipAes &) = delete;
    WinZipAes &operator=(const WinZipAes &) = delete;

    // XOR undoes itself, so this both encrypts and decrypts. The position outlasts the call:
    // pieces of 10 and 20 bytes give the same result as one of 30.
    void applyKeystream(unsigned char *bytes, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            if (keystreamUsed == int(sizeof keystream))
                refill();
            bytes[i] ^= keystream[keystreamUsed++];
        }
    }

    void authenticate(const unsigned char *encrypted, qsizetype size)
    {
        if (size > 0 && EVP_MAC_update(mac, encrypted, size_t(size)) != 1)
            cryptoFailure("HMAC");
    }

    // Finishes the HMAC, so it is called once, after the last data. Of SHA-1's 20 bytes only the
    // first 10 are kept.
    QByteArray code()
    {
        unsigned char full[EVP_MAX_MD_SIZE];
        size_t length = 0;
        if (EVP_MAC_final(mac, full, &length, sizeof full) != 1 || length < size_t(ZipAesEncryptor::MacSize))
            cryptoFailure("HMAC");
        return QByteArray(reinterpret_cast<const char *>(full), ZipAesEncryptor::MacSize);
    }

    QByteArray salt;
    QByteArray verifier;

private:
    void refill()
    {
        unsigned char counters[sizeof keystream];
        std::memset(counters, 0, sizeof counters);
        for (int i = 0; i < KeystreamBlocks; ++i) {
            // Incremented before use, so the first block is 1. Value 258 is stored as bytes 2, 1,
            // then zeros; the block's upper 8 bytes stay zero.
            const quint64 value = ++counter;
            for (int b = 0; b < 8; ++b)
                counters[i * 16 + b] = static_cast<unsigned char>(value >> (8 * b));
        }
        int produced = 0;
        if (EVP_EncryptUpdate(cipher, keystream, &produced, counters, sizeof counters) != 1 || produced != int(sizeof keystream))
            cryptoFailure("AES");
        keystreamUsed = 0;
    }

    EVP_CIPHER_CTX *cipher = nullptr;
    EVP_MAC *macType = nullptr;
    EVP_MAC_CTX *mac = nullptr;
    quint64 counter = 0;
    unsigned char keystream[16 * KeystreamBlocks];
    // Starts as if used up, so the first byte of data triggers a refill.
    int keystreamUsed = sizeof keystream;
};

struct ZipAesEncryptor::State : WinZipAes
{
    using WinZipAes::WinZipAes;
};

ZipAesEncryptor::ZipAesEncryptor(const QString &password)
    : ZipAesEncryptor(password, randomBytes(SaltSize))
{
}

ZipAesEncryptor::ZipAesEncryptor(const QString &password, const QByteArray &salt)
    : d(std::make_unique<State>(password.toUtf8(), salt, KeySize))
{
}

ZipAesEncryptor::~ZipAesEncryptor() = default;

QByteArray ZipAesEncryptor::header()
{
    return d->salt + d->verifier;
}

// The HMAC covers the encrypted bytes, so the keystream must be applied first.
void ZipAesEncryptor::encrypt(char *data, qsizetype size)
{
    auto *bytes = reinterpret_cast<unsigned char *>(data);
    d->applyKeystream(bytes, size);
    d->authenticate(bytes, size);
}

QByteArray ZipAesEncryptor::trailer()
{
    return d->code();
}

struct ZipAesDecryptor::State : WinZipAes
{
    using WinZipAes::WinZipAes;
};

// The key is twice the salt's length: a 16-byte salt gives the 32-byte key the encryptor uses.
ZipAesDecryptor::ZipAesDecryptor(const QByteArray &password, const QByteArray &salt)
    : d(std::make_unique<State>(password, salt, int(salt.size()) * 2))
{
}

ZipAesDecryptor::~ZipAesDecryptor() = default;

// Only two bytes are compared, so a wrong password can match by chance; authentic() settles it
// after the data.
bool ZipAesDecryptor::passwordMatches(const QByteArray &verifier) const
{
    return verifier == d->verifier;
}

// The reverse order of encrypt(): the HMAC must see the bytes while they are still encrypted.
void ZipAesDecryptor::decrypt(char *data, qsizetype size)
{
    auto *bytes = reinterpret_cast<unsigned char *>(data);
    d->authenticate(bytes, size);
    d->applyKeystream(bytes, size);
}

// Finishes the HMAC, so ask once, after all the data has gone through decrypt().
bool ZipAesDecryptor::authentic(const QByteArray &code)
{
    return code == d->code();
}

ZipTraditionalEncryptor::ZipTraditionalEncryptor(const QString &password, quint8 checkByte)
    : m_keys(password.toUtf8().toStdString())
    , m_checkByte(checkByte)
{
}

// Encrypting the header advances the keys that the data continues from, so this must run once,
// before the first encrypt(). The check byte is set beforehand so that it is encrypted too.
QByteArray ZipTraditionalEncryptor::header()
{
    QByteArray head = randomBytes(Overhead);
    head[Overhead - 1] = char(m_checkByte);
    encrypt(head.data(), head.size());
    return head;
}

void ZipTraditionalEncryptor::encrypt(char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(m_keys.encrypt(quint8(data[i])));
}


namespace {
// WinZip's advice: AE-2 (no CRC, which could reveal a tiny file) below 20 bytes.
constexpr qint64 SmallFileLimit = 20;
constexpr quint16 AesVersion1 = 1;
constexpr quint16 AesVersion2 = 2;
// Must agree with KeySize, the key length ZipAesEncryptor always uses.
constexpr quint8 AesStrength256 = 3;
} // namespace

ZipEntryCipher::ZipEntryCipher(const QString &password, int method)
    : m_password(password)
    , m_method(method)
{
}

QByteArray ZipEntryCipher::describe(ZipFormat::EntryRecord &record, quint16 method, qint64 size, bool streamed) const
{
    using namespace ZipFormat;
    record.flags |= FlagEncrypted;
    if (m_method == ZipSettings::EncryptionTraditional) {
        record.method = method;
        return {};
    }
    // A known size of 19 gives version 2 and a zeroed CRC; 20 gives version 1, which keeps it.
    // Streamed data takes version 1 whatever its size, which is not known yet.
    const quint16 version = (!streamed && size < SmallFileLimit) ? AesVersion2 : AesVersion1;
    if (version == AesVersion2)
        record.crc = 0;
    record.method = MethodAes;
    record.versionNeeded = std::max(record.versionNeeded, VersionAes);
    QByteArray data;
    // The record's own method now says AES, so the real compression method travels in this field's
    // last two bytes.
    Writer(data).u16(version).u8('A').u8('E').u8(AesStrength256).u16(method);
    return extraField(TagAes, data);
}

std::unique_ptr<ZipEncryptor> ZipEntryCipher::encryptor(quint32 crc, quint32 dosTime, bool streamed) const
{
    // The check byte must be known before the data is written. A CRC of 0x12345678 gives 0x12;
    // streamed, a time of 0x5A2F7B3C gives 0x7B, as the cast keeps the low byte.
    if (m_method == ZipSettings::EncryptionTraditional)
        return std::make_unique<ZipTraditionalEncryptor>(m_password, quint8(streamed ? (dosTime >> 8) : (crc >> 24)));
    return std::make_unique<ZipAesEncryptor>(m_password);
}
