/*
 * Keeps three chained 32-bit keys, first stirred with the password, then with each plain byte, and
 * derives from them the byte that masks the next one. Both directions must handle the bytes in
 * stream order.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string_view>

// The key state of the traditional PKWARE cipher, shared by the engine that encrypts and
// the extractor that decrypts.
class ZipTraditionalKeys
{
public:
    explicit ZipTraditionalKeys(std::string_view password)
    {
        for (const char c : password)
            update(std::uint8_t(c));
    }

    void update(std::uint8_t plain)
    {
        static const z_crc_t *table = get_crc_table();
        // Order matters: the second key takes the new first key, and the third the new second.
        m_keys[0] = std::uint32_t(table[(m_keys[0] ^ plain) & 0xff] ^ (m_keys[0] >> 8));
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xff)) * 134775813u + 1;
        m_keys[2] = std::uint32_t(table[(m_keys[2] ^ (m_keys[1] >> 24)) & 0xff] ^ (m_keys[2] >> 8));
    }

    std::uint8_t streamByte() const
    {
        // From the starting third key, temp is 0x7892 and the result 0xab.
        const std::uint32_t temp = (m_keys[2] | 2) & 0xffff;
        return std::uint8_t((temp * (temp ^ 1)) >> 8);
    }

    std::uint8_t encrypt(std::uint8_t plain)
    {
        const std::uint8_t cipher = plain ^ streamByte();
        update(plain);
        return cipher;
    }

    std::uint8_t decrypt(std::uint8_t cipher)
    {
        const std::uint8_t plain = cipher ^ streamByte();
        // The keys follow the plain byte, so it has to be recovered first.
        update(plain);
        return plain;
    }

private:
    std::uint32_t m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};
