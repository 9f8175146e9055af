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

// The characters a reader cannot see for what they are: control characters (C0, DEL,
// C1), the line and paragraph separators, and every format character (Unicode's Cf:
// zero-width spaces and joiners, the soft hyphen, the byte order mark, the marks,
// embeddings, overrides and isolates of the bidirectional algorithm, tags), by Unicode 14.
bool hidden(char32_t c)
{
    static constexpr struct
    {
        char32_t first;
        char32_t last;
    } ranges[] = {{0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
                  {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
                  {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
                  {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
                  {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3},
                  {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}};
    for (const auto &range : ranges) {
        if (c < range.first)
            return false;
        if (c <= range.last)
            return true;
    }
    return false;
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
            std::snprintf(escape, sizeof escape, c > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(c));
            shown += escape;
        } else {
            shown.append(utf8.substr(at, length));
        }
        at += length;
    }
    return shown;
}

#ifdef QT_CORE_LIB
QString escaped(const QString &text)
{
    const auto escape = [](const char *form, unsigned value) { return QString::asprintf(form, value); };
    QString shown;
    qsizetype kept = 0; // text before this is in shown, or needs no escape at all
    for (qsizetype at = 0; at < text.size();) {
        char32_t c = text[at].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[at].unicode(), text[at + 1].unicode()), length = 2;
        QString replacement;
        if (QChar::isSurrogate(c))
            replacement = c >= 0xDC80 && c <= 0xDCFF ? escape("\\x%02X", unsigned(c - 0xDC00)) : escape("\\u%04X", unsigned(c));
        else if (hidden(c))
            replacement = escape(c > 0xFFFF ? "\\U%08X" : "\\u%04X", unsigned(c));
        if (!replacement.isEmpty()) {
            shown += QStringView(text).sliced(kept, at - kept);
            shown += replacement;
            kept = at + length;
        }
        at += length;
    }
    if (kept == 0)
        return text;
    shown += QStringView(text).sliced(kept);
    return shown;
}
#endif

} // namespace ShownName
