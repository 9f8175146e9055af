#pragma once

#include "platform/zip/ziptraditionalkeys.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Encryption of one entry's data: a header before the data, the data encrypted in
// place piece by piece, and a trailer after it.
class ZipEncryptor
{
public:
    virtual ~ZipEncryptor() = default;
    virtual QByteArray header() = 0;
    virtual void encrypt(char *data, qsizetype size) = 0;
    virtual QByteArray trailer() = 0;
    virtual int trailerSize() const = 0;
};

// WinZip AES with a 256-bit key: a random salt and the password verifier before the
// data, AES in counter mode, and the authentication code after it.
class ZipAesEncryptor : public ZipEncryptor
{
public:
    static constexpr int SaltSize = 16;
    static constexpr int VerifierSize = 2;
    static constexpr int MacSize = 10;

    explicit ZipAesEncryptor(const QString &password);
    // With a given salt (tests check against the published vectors).
    ZipAesEncryptor(const QString &password, const QByteArray &salt);
    ~ZipAesEncryptor() override;

    QByteArray header() override;
    void encrypt(char *data, qsizetype size) override;
    QByteArray trailer() override;
    int trailerSize() const override { return MacSize; }

private:
    struct State;
    std::unique_ptr<State> d;
};

// Reading WinZip AES data: the salt (whose size gives the key's: 8, 12 or 16 bytes for
// 128, 192 or 256 bits) and the password verifier stand before the data, the
// authentication code after it.
class ZipAesDecryptor
{
public:
    ZipAesDecryptor(const QByteArray &password, const QByteArray &salt);
    ~ZipAesDecryptor();

    bool passwordMatches(const QByteArray &verifier) const;
    void decrypt(char *data, qsizetype size);
    // Whether the data decrypted so far end with this authentication code.
    bool authentic(const QByteArray &code);

private:
    struct State;
    std::unique_ptr<State> d;
};

// The traditional PKWARE cipher, only when asked for: it is weak. The check byte is
// the last byte of the 12-byte header (the CRC's high byte, or the time's when the
// sizes follow the data).
class ZipTraditionalEncryptor : public ZipEncryptor
{
public:
    static constexpr int Overhead = 12;

    ZipTraditionalEncryptor(const QString &password, quint8 checkByte);

    QByteArray header() override;
    void encrypt(char *data, qsizetype size) override;
    QByteArray trailer() override { return {}; }
    int trailerSize() const override { return 0; }

private:
    ZipTraditionalKeys m_keys;
    quint8 m_checkByte;
};

namespace ZipFormat {
struct EntryRecord;
}

// How the entries of one archive are encrypted: the records' flags, method and extra
// field, and the encryptor of each entry's data.
class ZipEntryCipher
{
public:
    ZipEntryCipher(const QString &password, int method);

    bool enabled() const { return !m_password.isEmpty(); }
    // Marks the record as encrypted; `method` is the real compression method, `crc` and
    // `size` are known unless the sizes follow the data. Returns the extra field the
    // local and central headers carry.
    QByteArray describe(ZipFormat::EntryRecord &record, quint16 method, qint64 size, bool streamed) const;
    // The encryptor of one entry's data.
    std::unique_ptr<ZipEncryptor> encryptor(quint32 crc, quint32 dosTime, bool streamed) const;

private:
    QString m_password;
    int m_method;
};
