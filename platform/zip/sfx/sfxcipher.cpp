/*
 * Decrypts zip entries of both kinds, WinZip AES and the traditional cipher, behind one interface
 * chosen from the entry's header values. An object serves one pass over one entry: accepts() takes
 * the bytes before the data and sets up or advances the key state, then decrypt() takes the data
 * in file order, in pieces of any size. For AES, authentic() closes the pass by comparing the code
 * computed over the encrypted data. Key derivation and that code share one HMAC class.
 */
#include "platform/zip/sfx/sfxcipher.h"

#include "platform/zip/sfx/sfxarchive.h"

// The low-level AES and SHA-1 of libcrypto: the program is linked statically, and the
// higher layer would bring all of libcrypto's providers (and its loading of modules)
// into it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstring>

namespace {

// Fixed by the WinZip AES format; another count would derive other keys.
constexpr unsigned Iterations = 1000;
constexpr std::size_t BlockSize = 64; // of SHA-1

} // namespace

// Outside the unnamed namespace: the AES cipher's state, which the header declares,
// holds one.
class HmacSha1
{
public:
    void setKey(const unsigned char *key, std::size_t size)
    {
        unsigned char block[BlockSize] = {};
        // HMAC works with a key of exactly one block: a longer one is replaced by its 20-byte
        // hash, a shorter one is used as it is, and zeros fill the rest.
        if (size > BlockSize) {
            SHA_CTX hash;
            SHA1_Init(&hash);
            SHA1_Update(&hash, key, size);
            SHA1_Final(block, &hash);
        } else {
            std::memcpy(block, key, size);
        }
        unsigned char inner[BlockSize];
        unsigned char outer[BlockSize];
        for (std::size_t i = 0; i < BlockSize; ++i) {
            inner[i] = block[i] ^ 0x36;
            outer[i] = block[i] ^ 0x5c;
        }
        // The states after the padded key are kept, so each new message starts from a copy instead
        // of hashing the key again. pbkdf2 starts 1000 messages per output block.
        SHA1_Init(&m_innerStart);
        SHA1_Update(&m_innerStart, inner, BlockSize);
        SHA1_Init(&m_outerStart);
        SHA1_Update(&m_outerStart, outer, BlockSize);
        OPENSSL_cleanse(block, sizeof block);
        OPENSSL_cleanse(inner, sizeof inner);
        OPENSSL_cleanse(outer, sizeof outer);
        restart();
    }
    void restart() { m_inner = m_innerStart; }
    void update(const unsigned char *data, std::size_t size) { SHA1_Update(&m_inner, data, size); }
    // Uses up the inner state: restart() must come before the next message.
    void finish(unsigned char digest[SHA_DIGEST_LENGTH])
    {
        SHA1_Final(digest, &m_inner);
        SHA_CTX outer = m_outerStart;
        SHA1_Update(&outer, digest, SHA_DIGEST_LENGTH);
        SHA1_Final(digest, &outer);
    }
    ~HmacSha1()
    {
        OPENSSL_cleanse(&m_innerStart, sizeof m_innerStart);
        OPENSSL_cleanse(&m_outerStart, sizeof m_outerStart);
        OPENSSL_cleanse(&m_inner, sizeof m_inner);
    }

private:
    SHA_CTX m_innerStart;
    SHA_CTX m_outerStart;
    SHA_CTX m_inner;
};

namespace {

// PBKDF2 with HMAC-SHA1.
void pbkdf2(const std::string &password, const unsigned char *salt, std::size_t saltSize, unsigned char *out,
            std::size_t outSize)
{
    HmacSha1 mac;
    mac.setKey(reinterpret_cast<const unsigned char *>(password.data()), password.size());
    // Each round gives 20 bytes, and its number, from 1, goes into the hash with the high byte
    // first. AES-256 keys need three full rounds and a part of a fourth.
    for (std::uint32_t block = 1; outSize > 0; ++block) {
        const unsigned char index[4] = {std::uint8_t(block >> 24), std::uint8_t(block >> 16), std::uint8_t(block >> 8),
                                        std::uint8_t(block)};
        unsigned char u[SHA_DIGEST_LENGTH];
        unsigned char t[SHA_DIGEST_LENGTH];
        mac.restart();
        mac.update(salt, saltSize);
        mac.update(index, sizeof index);
        mac.finish(u);
        std::memcpy(t, u, sizeof t);
        // Starts at 1 because the hash over salt and index above was the first iteration.
        for (unsigned i = 1; i < Iterations; ++i) {
            mac.restart();
            mac.update(u, sizeof u);
            mac.finish(u);
            for (std::size_t b = 0; b < sizeof t; ++b)
                t[b] ^= u[b];
        }
        const std::size_t n = std::min(outSize, sizeof t);
        std::memcpy(out, t, n);
        out += n;
        outSize -= n;
    }
}

} // namespace

std::unique_ptr<SfxCipher> SfxCipher::forEntry(const SfxEntry &entry, const std::string &password)
{
    if (entry.aesVersion)
        return std::make_unique<SfxAesCipher>(password, entry.aesStrength);
    // The byte the last header byte must match. When sizes follow the data, the CRC was not known
    // in time and the high byte of the MS-DOS time stands in: 0x586553c4 gives 0x53.
    const std::uint8_t check = entry.sizesFollow() ? std::uint8_t(entry.dosTime >> 8) : std::uint8_t(entry.crc >> 24);
    return std::make_unique<SfxTraditionalCipher>(password, check);
}

struct SfxAesCipher::State
{
    AES_KEY key;
    HmacSha1 mac;
    std::uint64_t counter = 0;
    unsigned char keystream[AES_BLOCK_SIZE];
    // "All used up", so the first byte decrypted makes the first keystream block.
    std::size_t used = AES_BLOCK_SIZE;

    ~State() { OPENSSL_cleanse(&key, sizeof key); }
};

SfxAesCipher::SfxAesCipher(const std::string &password, int strength)
    : d(std::make_unique<State>())
    , m_password(password)
    , m_keySize(std::size_t(8 + 8 * strength))
    , m_saltSize(std::size_t(4 + 4 * strength))
{
}

SfxAesCipher::~SfxAesCipher()
{
    OPENSSL_cleanse(m_password.data(), m_password.size());
}

bool SfxAesCipher::accepts(const unsigned char *header)
{
    unsigned char keys[2 * 32 + VerifierSize];
    const std::size_t size = 2 * m_keySize + VerifierSize;
    // The header is the salt followed by the verifier. The derived bytes are the AES key, the HMAC
    // key and the expected verifier: for strength 1 they start at 0, 16 and 32.
    pbkdf2(m_password, header, m_saltSize, keys, size);
    const bool match = std::memcmp(keys + 2 * m_keySize, header + m_saltSize, VerifierSize) == 0;
    // Counter mode also decrypts by encrypting the counter, so no decryption key is needed. The
    // keys are set on a mismatch too; the result alone tells whether to go on.
    AES_set_encrypt_key(keys, int(8 * m_keySize), &d->key);
    d->mac.setKey(keys + m_keySize, m_keySize);
    OPENSSL_cleanse(keys, sizeof keys);
    return match;
}

void SfxAesCipher::decrypt(unsigned char *data, std::size_t size)
{
    // The code covers the encrypted bytes, so this must come before they are decrypted in place.
    d->mac.update(data, size);
    for (std::size_t i = 0; i < size; ++i) {
        if (d->used == AES_BLOCK_SIZE) {
            unsigned char counter[AES_BLOCK_SIZE] = {};
            // Raised before use: the first block is number 1. The number is written low byte
            // first, as WinZip does it and unlike OpenSSL's own counter mode.
            const std::uint64_t value = ++d->counter;
            for (int b = 0; b < 8; ++b)
                counter[b] = std::uint8_t(value >> (8 * b));
            AES_encrypt(counter, d->keystream, &d->key);
            d->used = 0;
        }
        // Unused keystream carries over to the next call: after 10 bytes, the next piece starts
        // with the 6 that are left of the block.
        data[i] ^= d->keystream[d->used++];
    }
}

bool SfxAesCipher::authentic(const unsigned char *trailer)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    d->mac.finish(digest);
    // The entry stores only the first MacSize bytes of the 20-byte digest. Call this once, after
    // the last decrypt(), since it finishes the HMAC.
    return CRYPTO_memcmp(digest, trailer, MacSize) == 0;
}

SfxTraditionalCipher::SfxTraditionalCipher(const std::string &password, std::uint8_t checkByte)
    : m_keys(password)
    , m_checkByte(checkByte)
{
}

bool SfxTraditionalCipher::accepts(const unsigned char *header)
{
    // The whole header has to pass through the keys even though one byte is compared, because each
    // byte changes them and the data continues from that state.
    unsigned char plain[HeaderSize];
    for (std::size_t i = 0; i < HeaderSize; ++i)
        plain[i] = m_keys.decrypt(header[i]);
    // With a single byte compared, about one wrong password in 256 is accepted here.
    return plain[HeaderSize - 1] == m_checkByte;
}

void SfxTraditionalCipher::decrypt(unsigned char *data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        data[i] = m_keys.decrypt(data[i]);
}
