#pragma once

#include "platform/zip/ziptraditionalkeys.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct SfxEntry;

// Decryption of one entry's data: a header before the data, the data decrypted in place
// piece by piece, and a trailer after it that proves the data authentic.
class SfxCipher
{
public:
    virtual ~SfxCipher() = default;
    virtual std::size_t headerSize() const = 0;
    virtual std::size_t trailerSize() const = 0;
    // Whether the password opens this entry, judged from its header.
    virtual bool accepts(const unsigned char *header) = 0;
    virtual void decrypt(unsigned char *data, std::size_t size) = 0;
    // Whether the trailer proves the decrypted data authentic (true when the method
    // has no such proof).
    virtual bool authentic(const unsigned char *trailer) = 0;

    // The cipher of an encrypted entry: WinZip AES or the traditional PKWARE cipher.
    static std::unique_ptr<SfxCipher> forEntry(const SfxEntry &entry, const std::string &password);
};

// WinZip AES (AE-1 and AE-2): keys from PBKDF2-HMAC-SHA1, AES in counter mode with a
// little-endian counter, HMAC-SHA1 over the encrypted data, of which 10 bytes are kept.
class SfxAesCipher : public SfxCipher
{
public:
    static constexpr std::size_t VerifierSize = 2;
    static constexpr std::size_t MacSize = 10;

    SfxAesCipher(const std::string &password, int strength);
    ~SfxAesCipher() override;

    std::size_t headerSize() const override { return m_saltSize + VerifierSize; }
    std::size_t trailerSize() const override { return MacSize; }
    bool accepts(const unsigned char *header) override;
    void decrypt(unsigned char *data, std::size_t size) override;
    bool authentic(const unsigned char *trailer) override;

private:
    struct State;
    std::unique_ptr<State> d;
    std::string m_password;
    std::size_t m_keySize;
    std::size_t m_saltSize;
};

// The traditional PKWARE cipher: a 12-byte header whose last byte, decrypted, is the
// check byte (the CRC's high byte, or the time's when the sizes follow the data).
class SfxTraditionalCipher : public SfxCipher
{
public:
    static constexpr std::size_t HeaderSize = 12;

    SfxTraditionalCipher(const std::string &password, std::uint8_t checkByte);

    std::size_t headerSize() const override { return HeaderSize; }
    std::size_t trailerSize() const override { return 0; }
    bool accepts(const unsigned char *header) override;
    void decrypt(unsigned char *data, std::size_t size) override;
    bool authentic(const unsigned char *) override { return true; }

private:
    ZipTraditionalKeys m_keys;
    std::uint8_t m_checkByte;
};
