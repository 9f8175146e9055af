#include "platform/system/nativename.h"

#include <QUrl>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes 0x80 to 0xFF take these 128 units in order, so 0xE9 stands as U+DCE9; a byte below 0x80 is
// ASCII and needs none.
constexpr char16_t FirstByteStandIn = 0xDC80;
constexpr char16_t LastByteStandIn = 0xDCFF;
const QByteArray NameUriPrefix = QByteArrayLiteral("file://");

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of bytes (and its code point), or
// 0 when none starts there: overlong forms, surrogates, code points above U+10FFFF and
// cut sequences are not valid.
int validSequence(QByteArrayView bytes, char32_t &point)
{
    const auto at = [&bytes](qsizetype i) { return uchar(bytes[i]); };
    // Reads the first byte unchecked, so bytes must not be empty; decode calls this only while
    // bytes remain.
    const uchar lead = at(0);
    int length = 0;
    char32_t lowest = 0;
    // C0 and C1 could begin only overlong forms, and F5 and above only code points past U+10FFFF,
    // so none of them counts as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(at(i)))
            return 0;
        point = (point << 6) | (at(i) & 0x3F);
    }
    // The lowest value for the length catches overlong forms: E0 80 AF adds up to 0x2F, below
    // 0x800, and is refused.
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

bool isByteStandIn(char16_t unit)
{
    return unit >= FirstByteStandIn && unit <= LastByteStandIn;
}

// Whether a line of a configuration file gives the name back as the text it is: a value's
// line ends at a line break, and its reader trims the value's blanks and drops a pair of
// quotation marks around it.
bool readsBackAsText(QStringView name)
{
    if (name.isEmpty())
        return true;
    const QChar first = name.front();
    const QChar last = name.back();
    // A lone quotation mark is no pair, hence the size check.
    const bool quoted = name.size() >= 2 && (first == u'"' || first == u'\'') && last == first;
    return !quoted && !first.isSpace() && !last.isSpace() && !name.contains(u'\n') && !name.contains(u'\r')
        && !name.startsWith(QLatin1String(NameUriPrefix));
}

void appendUtf8(QByteArray &bytes, char32_t point)
{
    if (point < 0x80) {
        bytes += char(point);
    } else if (point < 0x800) {
        bytes += char(0xC0 | (point >> 6));
        bytes += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        bytes += char(0xE0 | (point >> 12));
        bytes += char(0x80 | ((point >> 6) & 0x3F));
        bytes += char(0x80 | (point & 0x3F));
    } else {
        bytes += char(0xF0 | (point >> 18));
        bytes += char(0x80 | ((point >> 12) & 0x3F));
        bytes += char(0x80 | ((point >> 6) & 0x3F));
        bytes += char(0x80 | (point & 0x3F));
    }
}

} // namespace

namespace NativeName {

QString decode(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar byte = uchar(bytes[i]);
        char32_t point = byte;
        if (byte < 0x80) {
            text += QChar(byte);
            ++i;
        } else if (const int length = validSequence(bytes.sliced(i), point)) {
            // Unit by unit: a conversion from UCS-4 would drop a byte order mark.
            if (QChar::requiresSurrogates(point)) {
                text += QChar(QChar::highSurrogate(point));
                text += QChar(QChar::lowSurrogate(point));
            } else {
                text += QChar(char16_t(point));
            }
            i += length;
        } else {
            // Only one byte is given up, and the scan starts again at the next: E2 82 41 becomes
            // U+DCE2, U+DC82 and "A".
            text += QChar(char16_t(FirstByteStandIn + (byte - 0x80)));
            ++i;
        }
    }
    return text;
}

QByteArray encode(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
            ++i;
        } else if (isByteStandIn(unit)) {
            bytes += char(0x80 + (unit - FirstByteStandIn));
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

bool holdsBytes(QStringView name)
{
    // Steps over whole pairs as encode does, so that both agree on which units are bytes.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (QChar::isHighSurrogate(name[i].unicode()) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (isByteStandIn(name[i].unicode()))
            return true;
    }
    return false;
}

QString readable(QString name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (isByteStandIn(name[i].unicode()))
            name[i] = QChar::ReplacementCharacter;
    }
    return name;
}

QString storable(const QString &name)
{
    if (!holdsBytes(name) && readsBackAsText(name))
        return name;
    return QString::fromLatin1(NameUriPrefix + encode(name).toPercentEncoding("/"));
}

QString fromStorable(const QString &stored)
{
    // Text without the prefix is the name itself; storable wraps plain names that begin with the
    // prefix, so the two forms cannot be confused.
    if (!stored.startsWith(QLatin1String(NameUriPrefix)))
        return stored;
    return decode(QByteArray::fromPercentEncoding(encode(QStringView(stored).sliced(NameUriPrefix.size()))));
}

QString localFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    // The path is taken still percent-encoded, so that "%E9" reaches decode as the byte 0xE9
    // instead of being read as UTF-8 by QUrl.
    return decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

bool exists(QStringView path)
{
    struct stat status;
    // Any failure of stat counts as absent, so a link whose target is gone gives false here and
    // true from isLink.
    return !path.isEmpty() && ::stat(encode(path).constData(), &status) == 0;
}

bool isLink(QStringView path)
{
    struct stat status;
    return !path.isEmpty() && ::lstat(encode(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

QString currentFolder()
{
    // Given no buffer, getcwd allocates one, which is freed below; on failure it returns null and
    // the name is empty.
    char *folder = ::getcwd(nullptr, 0);
    const QString name = folder ? decode(folder) : QString();
    ::free(folder);
    return name;
}

QStringList arguments(int argc, const char *const *argv)
{
    QStringList decoded;
    for (int i = 1; i < argc; ++i)
        decoded << decode(argv[i]);
    return decoded;
}

} // namespace NativeName
