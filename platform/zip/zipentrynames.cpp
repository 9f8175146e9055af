/*
 * Turns the name bytes of a zip entry into text and judges whether a path fits the system's
 * limits. read() takes the first reading that holds: the Unicode path field, the bytes as UTF-8,
 * then code page 437, and otherwise keeps the raw bytes; separators are replaced last. isUtf8()
 * guards the first two readings. The functions share no state, and the views they hand back point
 * into the caller's bytes, which must stay alive while those are used.
 */
#include "platform/zip/zipentrynames.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <zlib.h>

namespace ZipEntryNames {

namespace {

constexpr unsigned TagUnicodePathField = 0x7075;
constexpr unsigned SystemUnix = 3;

// Code page 437 from 0x01 to 0x1F, and from 0x80 on (0x7F is U+2302).
constexpr char16_t CodePage437Controls[31] = {
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8,
    0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA,
    0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191,
    0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t CodePage437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Goes through unsigned char because plain char may be signed: a byte such as 0xE9 would otherwise
// become a huge number and spoil the comparisons and shifts.
unsigned byteAt(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// Three bytes are enough, since the characters passed in come from 16-bit values without
// surrogates. U+00E9, for example, becomes 0xC3 0xA9.
void appendUtf8(std::string &text, char32_t c)
{
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else {
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
}

} // namespace

bool separatesWithBackslash(unsigned system)
{
    // MS-DOS (FAT), OS/2, Windows NTFS (10, as the format's note numbers it; 11 as Info-ZIP
    // does), VFAT.
    return system == 0 || system == 6 || system == 10 || system == 11 || system == 14;
}

bool isUtf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const unsigned lead = byteAt(bytes, at);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // Length 0 marks a byte that cannot start a character: a continuation byte (0x80 to 0xBF),
        // 0xC0 and 0xC1, which could only begin overlong forms, and everything above 0xF4.
        const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xF0 && lead <= 0xF4                                     ? 4
                                                                                                    : 0;
        // A character cut off at the end is refused here, which also makes the reads of the
        // following bytes stay in range.
        if (length == 0 || bytes.size() - at < length)
            return false;
        // The second byte's range, where the lead allows fewer than every continuation:
        // no overlong form, no surrogate, nothing above U+10FFFF.
        const unsigned second = byteAt(bytes, at + 1);
        const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (second < low || second > high)
            return false;
        for (std::size_t i = 2; i < length; ++i) {
            if ((byteAt(bytes, at + i) & 0xC0) != 0x80)
                return false;
        }
        at += length;
    }
    return true;
}

std::string_view extraField(std::string_view extra, unsigned tag)
{
    // `at` moves only past fields that fit, so it never exceeds the size and the subtraction
    // cannot wrap. Fewer than four bytes left cannot hold a tag and a length, and end the search.
    for (std::size_t at = 0; extra.size() - at >= 4;) {
        // Both numbers are little-endian: the bytes 0x75 0x70 give the tag 0x7075.
        const unsigned id = byteAt(extra, at) | byteAt(extra, at + 1) << 8;
        const std::size_t length = byteAt(extra, at + 2) | byteAt(extra, at + 3) << 8;
        // A field that claims more than remains ends the search, even if its tag is the one
        // wanted.
        if (extra.size() - at - 4 < length)
            break;
        if (id == tag)
            return extra.substr(at + 4, length);
        at += 4 + length;
    }
    return {};
}

bool unicodePath(std::string_view stored, std::string_view extra, std::string_view &name)
{
    const std::string_view field = extraField(extra, TagUnicodePathField);
    // One version byte and four CRC bytes come before the name. The size is tested first, so a
    // missing field, which arrives empty, is never indexed.
    if (field.size() < 5 || byteAt(field, 0) != 1)
        return false;
    const std::uint32_t crc = std::uint32_t(byteAt(field, 1) | byteAt(field, 2) << 8 | byteAt(field, 3) << 16)
        | std::uint32_t(byteAt(field, 4)) << 24;
    const std::uint32_t ofStored
        = std::uint32_t(::crc32(0, reinterpret_cast<const Bytef *>(stored.data()), uInt(stored.size())));
    const std::string_view utf8 = field.substr(5);
    if (crc != ofStored || utf8.empty() || utf8.find('\0') != std::string_view::npos || !isUtf8(utf8))
        return false;
    // Set only on success, and a view into `extra`, not a copy.
    name = utf8;
    return true;
}

std::string fromCodePage437(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const unsigned c = byteAt(bytes, at);
        // Byte 0x82 takes index 2 of the high table, U+00E9; 0x01 takes index 0 of the controls,
        // U+263A. A NUL falls through to the last case and stays a NUL.
        appendUtf8(text, c >= 0x80 ? CodePage437High[c - 0x80] : c >= 1 && c < 0x20 ? CodePage437Controls[c - 1]
                                 : c == 0x7F                                          ? char16_t(0x2302)
                                                                                      : char16_t(c));
    }
    return text;
}

std::string read(std::string_view stored, std::string_view extra, unsigned system, bool &utf8)
{
    std::string name;
    std::string_view unicode;
    utf8 = true;
    // UTF-8 has to be tried before code page 437, which gives every byte a character and so would
    // accept any name.
    if (unicodePath(stored, extra, unicode))
        name = unicode;
    else if (isUtf8(stored) && stored.find('\0') == std::string_view::npos)
        name = stored;
    else if (system != SystemUnix && stored.find('\0') == std::string_view::npos)
        name = fromCodePage437(stored);
    else {
        name = stored;
        utf8 = false;
    }
    // Safe on UTF-8 text, because the bytes of a multi-byte character are all 0x80 or above and
    // none can be mistaken for a backslash.
    if (separatesWithBackslash(system))
        std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

bool tooLong(std::string_view path)
{
    // PATH_MAX counts the terminating NUL, hence "or equal" here; NAME_MAX below does not.
    if (path.size() >= PATH_MAX)
        return true;
    for (std::size_t start = 0; start < path.size();) {
        // Without a further "/", find() gives npos and the minimum turns it into the path's end.
        // Doubled slashes yield a part of length 0, which passes.
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end - start > NAME_MAX)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace ZipEntryNames
