#include "platform/system/shownname.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at `at` and its character; 0 when it is not one.
std::size_t shownNameSequence(std::string_view text, std::size_t at, char32_t &c)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    std::size_t length = 0;
    char32_t least = 0;
    if (first < 0x80)
        return c = first, 1;
    if ((first & 0xE0) == 0xC0)
        length = 2, c = first & 0x1F, least = 0x80;
    else if ((first & 0xF0) == 0xE0)
        length = 3, c = first & 0x0F, least = 0x800;
    else if ((first & 0xF8) == 0xF0)
        length = 4, c = first & 0x07, least = 0x10000;
    else
        return 0;
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

namespace ShownName {

// Control characters (C0, DEL, C1), the line and paragraph separators, and the marks,
// embeddings, overrides and isolates of the bidirectional algorithm.
bool hidden(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
        || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string escaped(std::string_view utf8)
{
    std::string shown;
    shown.reserve(utf8.size());
    char escape[16];
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        const std::size_t length = shownNameSequence(utf8, at, c);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(utf8[at]));
            shown += escape;
            ++at;
            continue;
        }
        if (hidden(c)) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            shown += escape;
        } else {
            shown.append(utf8.substr(at, length));
        }
        at += length;
    }
    return shown;
}

} // namespace ShownName
