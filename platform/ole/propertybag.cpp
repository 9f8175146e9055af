/*
 * Keeps named values in a list and turns that list into bytes and back through QDataStream. The
 * Kind that kindOf finds for a value decides whether it may be stored, how writeValue lays it out
 * and how equalsDefault compares it; readValue picks the matching reader from the kind byte in
 * front of the value. Entries come in through storable or readValue, so contents can rely on each
 * having a kind. Loading builds a separate list, which replaces the bag's own only after the last
 * check.
 */
#include "platform/ole/propertybag.h"

#include "platform/ole/componenterror.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>

#include <optional>

namespace {

// The kinds of value in the encoded bag.
enum class Kind : quint8 {
    // These numbers are part of the stored bytes: changing one makes saved bags read back as
    // another kind. Bool to UInt64 and on to Double must also stay unbroken runs, because isWhole
    // and isNumber test ranges.
    Empty = 0,
    Bool = 1,
    Int16 = 2,
    UInt16 = 3,
    Int32 = 4,
    UInt32 = 5,
    Int64 = 6,
    UInt64 = 7,
    Float = 8,
    Double = 9,
    Text = 10,
    Bytes = 11,
    DateTime = 12,
    Font = 13,
    Picture = 14,
};

constexpr quint32 Magic = 0x50424147; // "PBAG"
constexpr quint32 Version = 1;
// Fixed for writing and reading alike: Qt's layout of types such as QDateTime can differ between
// stream versions, so a bag written under one default might not load under another.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;

const QString Source = QStringLiteral("PropertyBag");

// Goes by the exact type the variant holds and tries no conversion, so a QDate or a list gives
// nothing. Both long and long long count as Int64, since the width of long depends on the
// platform.
std::optional<Kind> kindOf(const QVariant &value)
{
    if (!value.isValid())
        return Kind::Empty;
    switch (value.metaType().id()) {
    case QMetaType::Bool: return Kind::Bool;
    case QMetaType::Short: return Kind::Int16;
    case QMetaType::UShort: return Kind::UInt16;
    case QMetaType::Int: return Kind::Int32;
    case QMetaType::UInt: return Kind::UInt32;
    case QMetaType::Long:
    case QMetaType::LongLong: return Kind::Int64;
    case QMetaType::ULong:
    case QMetaType::ULongLong: return Kind::UInt64;
    case QMetaType::Float: return Kind::Float;
    case QMetaType::Double: return Kind::Double;
    case QMetaType::QString: return Kind::Text;
    case QMetaType::QByteArray: return Kind::Bytes;
    case QMetaType::QDateTime: return Kind::DateTime;
    default: break;
    }
    // The ids of these two types are given out at run time, so they cannot be case labels above.
    if (value.metaType() == QMetaType::fromType<OleFontPtr>())
        return Kind::Font;
    if (value.metaType() == QMetaType::fromType<OlePicture>())
        return Kind::Picture;
    return std::nullopt;
}

bool isNumber(Kind kind)
{
    return kind >= Kind::Bool && kind <= Kind::Double;
}

bool isWhole(Kind kind)
{
    return kind >= Kind::Bool && kind <= Kind::UInt64;
}

// A truth value counts as -1 or 0 among numbers.
qint64 wholeValue(const QVariant &value, Kind kind)
{
    // QVariant would turn true into 1; mapped here, true equals a default of -1 and not one of 1.
    if (kind == Kind::Bool)
        return value.toBool() ? -1 : 0;
    if (kind == Kind::UInt64)
        return qint64(value.toULongLong());
    return value.toLongLong();
}

// Whole kinds take the way through wholeValue so that true is -1.0 here too.
double realValue(const QVariant &value, Kind kind)
{
    return isWhole(kind) ? double(wholeValue(value, kind)) : value.toDouble();
}

// A picture of kind None is not absent: it is an object, if one that holds nothing, and isNull is
// false for it.
bool isAbsentObject(const QVariant &value, Kind kind)
{
    return kind == Kind::Empty || (kind == Kind::Font && !value.value<OleFontPtr>())
        || (kind == Kind::Picture && value.value<OlePicture>().isNull());
}

// A null font is the flag alone. The stream carries no field names, so the order of the attributes
// must match readFont exactly.
void writeFont(QDataStream &out, const OleFontPtr &font)
{
    out << bool(font);
    if (font)
        out << font->name() << font->sizeTenThousandths() << font->weight() << font->charset()
            << font->italic() << font->underline() << font->strikethrough();
}

// Does not test the stream itself. When the bytes run out, the font is built from default values
// or comes back null, and setContents refuses the bag by the stream's status.
OleFontPtr readFont(QDataStream &in)
{
    bool present = false;
    in >> present;
    if (!present)
        return {};
    QString name;
    qint64 size = 0;
    short weight = 0;
    short charset = 0;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    in >> name >> size >> weight >> charset >> italic >> underline >> strikethrough;
    auto font = OleFont::create();
    font->setName(name);
    font->setSizeTenThousandths(size);
    font->setWeight(weight);
    font->setCharset(charset);
    font->setItalic(italic);
    font->setUnderline(underline);
    font->setStrikethrough(strikethrough);
    return font;
}

// Stands where the type number would be. The types count from 0, so -1 clashes with none, and 0
// remains free to mean a picture object that holds nothing.
constexpr qint32 NoPicture = -1;

void writePicture(QDataStream &out, const OlePicture &picture)
{
    if (picture.isNull()) {
        out << NoPicture;
        return;
    }
    // The size is written for kind None as well, because readPicture reads it before it looks at
    // the type.
    out << qint32(picture.type()) << picture.himetricSize();
    switch (picture.type()) {
    case OlePicture::Type::Bitmap:
    case OlePicture::Type::Icon:
        out << picture.image();
        break;
    case OlePicture::Type::Metafile:
    case OlePicture::Type::EnhancedMetafile:
        out << picture.metafile();
        break;
    case OlePicture::Type::None:
        break;
    }
}

// Whether the recording's length field asks for no more bytes than are left: Qt sizes the
// recording's buffer from that field before reading it, up to 4 GiB.
bool recordingFits(QDataStream &in)
{
    // Peeking leaves the length field in the device for the real read that follows. The second
    // stream needs the first one's byte order to see the same number.
    QDataStream field(in.device()->peek(sizeof(quint32)));
    field.setByteOrder(in.byteOrder());
    quint32 length = 0;
    field >> length;
    // The status must be tested first: with fewer than four bytes left the subtraction would wrap
    // to a huge number. With 104 bytes left, a length of up to 100 passes.
    return field.status() == QDataStream::Ok
        && length <= quint64(in.device()->bytesAvailable()) - sizeof(quint32);
}

// Nothing means an unknown type number or a recording longer than the bytes left. A null picture
// is a proper result and not a failure.
std::optional<OlePicture> readPicture(QDataStream &in)
{
    qint32 type = NoPicture;
    in >> type;
    if (type == NoPicture)
        return OlePicture();
    QSize himetric;
    in >> himetric;
    switch (OlePicture::Type(type)) {
    case OlePicture::Type::Bitmap:
    case OlePicture::Type::Icon: {
        QImage image;
        in >> image;
        // The stored size is read but not used here, since both functions take the image alone.
        return OlePicture::Type(type) == OlePicture::Type::Icon ? OlePicture::fromIcon(image)
                                                                 : OlePicture::fromBitmap(image);
    }
    case OlePicture::Type::Metafile:
    case OlePicture::Type::EnhancedMetafile: {
        if (!recordingFits(in))
            return std::nullopt;
        QPicture recording;
        in >> recording;
        return OlePicture::fromMetafile(recording, himetric, OlePicture::Type(type));
    }
    case OlePicture::Type::None:
        return OlePicture::empty();
    }
    return std::nullopt;
}

// A time at offset zero from UTC is written as UTC, as Qt reads it back: a bag saves the
// same bytes however often it is loaded and saved.
QDateTime storedDateTime(const QDateTime &value)
{
    // Other offsets, such as +02:00, stay as they are; toUTC changes the form and not the moment.
    return value.timeSpec() == Qt::OffsetFromUTC && value.offsetFromUtc() == 0 ? value.toUTC() : value;
}

// The kind must be the value's own. The fixed-width types below settle the number of bytes, so a
// long takes eight even where the platform gives it four.
void writeValue(QDataStream &out, const QVariant &value, Kind kind)
{
    out << quint8(kind);
    switch (kind) {
    case Kind::Empty: break;
    case Kind::Bool: out << value.toBool(); break;
    case Kind::Int16: out << value.value<qint16>(); break;
    case Kind::UInt16: out << value.value<quint16>(); break;
    case Kind::Int32: out << value.value<qint32>(); break;
    case Kind::UInt32: out << value.value<quint32>(); break;
    case Kind::Int64: out << value.value<qint64>(); break;
    case Kind::UInt64: out << value.value<quint64>(); break;
    case Kind::Float: out << value.value<float>(); break;
    case Kind::Double: out << value.toDouble(); break;
    case Kind::Text: out << value.toString(); break;
    case Kind::Bytes: out << value.toByteArray(); break;
    case Kind::DateTime: out << storedDateTime(value.toDateTime()); break;
    case Kind::Font: writeFont(out, value.value<OleFontPtr>()); break;
    case Kind::Picture: writePicture(out, value.value<OlePicture>()); break;
    }
}

// T sets both the bytes read and the type inside the variant, so kindOf finds the same kind again
// when a loaded bag is saved.
template<typename T>
QVariant readPlain(QDataStream &in)
{
    T value{};
    in >> value;
    return QVariant::fromValue(value);
}

// A stream that has run out can still give a value: the kind stays 0 and reads as Empty. Callers
// must therefore test the stream's status as well as the result.
std::optional<QVariant> readValue(QDataStream &in)
{
    quint8 kind = 0;
    in >> kind;
    switch (Kind(kind)) {
    case Kind::Empty: return QVariant();
    case Kind::Bool: return readPlain<bool>(in);
    case Kind::Int16: return readPlain<qint16>(in);
    case Kind::UInt16: return readPlain<quint16>(in);
    case Kind::Int32: return readPlain<qint32>(in);
    case Kind::UInt32: return readPlain<quint32>(in);
    case Kind::Int64: return readPlain<qint64>(in);
    case Kind::UInt64: return readPlain<quint64>(in);
    case Kind::Float: return readPlain<float>(in);
    case Kind::Double: return readPlain<double>(in);
    case Kind::Text: return readPlain<QString>(in);
    case Kind::Bytes: return readPlain<QByteArray>(in);
    case Kind::DateTime: return readPlain<QDateTime>(in);
    case Kind::Font: return QVariant::fromValue(readFont(in));
    case Kind::Picture:
        if (auto picture = readPicture(in))
            return QVariant::fromValue(*picture);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QVariant PropertyBag::storable(const QVariant &value)
{
    const auto kind = kindOf(value);
    if (!kind)
        throw ComponentError(InvalidValue,
                             QStringLiteral("A value of type %1 cannot be stored")
                                 .arg(QString::fromLatin1(value.typeName())),
                             Source);
    // A font is kept as it is now: later changes to the object do not reach the bag.
    if (*kind == Kind::Font) {
        // A null font has nothing to clone and is stored as null.
        if (const auto font = value.value<OleFontPtr>())
            return QVariant::fromValue(font->clone());
    }
    // Pictures need no clone, because copies of an OlePicture share data that is const.
    return value;
}

void PropertyBag::writeProperty(const QString &name, const QVariant &value)
{
    // storable throws before append runs, so a refused value leaves the bag unchanged.
    m_entries.append({name.toLower(), storable(value)});
}

void PropertyBag::writeProperty(const QString &name, const QVariant &value, const QVariant &defaultValue)
{
    // A value of a kind the bag does not know never equals its default, so it goes on to the other
    // overload and raises InvalidValue there instead of being dropped silently.
    if (!equalsDefault(value, defaultValue))
        writeProperty(name, value);
}

QVariant PropertyBag::readProperty(const QString &name, const QVariant &defaultValue) const
{
    // Entries hold lower-case names whether written or loaded, so one lowered key and an exact
    // comparison are enough.
    const QString key = name.toLower();
    for (const Entry &entry : m_entries) {
        if (entry.name != key)
            continue;
        // Every reader of a font gets a font object of its own.
        if (const auto font = entry.value.value<OleFontPtr>())
            return QVariant::fromValue(font->clone());
        return entry.value;
    }
    // The default goes back as given; a font in it is not cloned.
    return defaultValue;
}

QStringList PropertyBag::names() const
{
    QStringList result;
    for (const Entry &entry : m_entries)
        result << entry.name;
    return result;
}

// The value's kind steers the comparison. An Int32 of 5 equals a Double of 5.0, and true equals
// -1, but the text "5" does not equal the number 5.
bool PropertyBag::equalsDefault(const QVariant &value, const QVariant &defaultValue)
{
    const auto kind = kindOf(value);
    const auto defaultKind = kindOf(defaultValue);
    if (!kind || !defaultKind || *kind == Kind::Bytes)
        return false;
    if (*kind == Kind::Font || *kind == Kind::Picture || *kind == Kind::Empty) {
        // Absence counts across kinds: a null font equals an empty default or a null picture.
        if (isAbsentObject(value, *kind))
            return isAbsentObject(defaultValue, *defaultKind);
        if (*kind != *defaultKind)
            return false;
        return *kind == Kind::Font ? value.value<OleFontPtr>() == defaultValue.value<OleFontPtr>()
                                   : value.value<OlePicture>() == defaultValue.value<OlePicture>();
    }
    if (isNumber(*kind) && isNumber(*defaultKind)) {
        // Whole numbers are compared as integers, since a double cannot hold every 64-bit one:
        // 9007199254740993 would become equal to 9007199254740992.
        if (isWhole(*kind) && isWhole(*defaultKind))
            return wholeValue(value, *kind) == wholeValue(defaultValue, *defaultKind);
        return realValue(value, *kind) == realValue(defaultValue, *defaultKind);
    }
    if (*kind == Kind::Text && *defaultKind == Kind::Text)
        return value.toString() == defaultValue.toString();
    if (*kind == Kind::DateTime && *defaultKind == Kind::DateTime)
        return value.toDateTime() == defaultValue.toDateTime();
    return false;
}

QByteArray PropertyBag::contents() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    // An empty bag is these twelve bytes alone. Each entry then adds its name, its kind byte and
    // its value.
    out << Magic << Version << quint32(m_entries.size());
    for (const Entry &entry : m_entries) {
        out << entry.name;
        writeValue(out, entry.value, *kindOf(entry.value));
    }
    return bytes;
}

void PropertyBag::setContents(const QByteArray &bytes)
{
    // No bytes at all make a bag without names.
    if (bytes.isEmpty()) {
        m_entries.clear();
        return;
    }
    // Always throws, so the code after a call may count on the tested condition, such as value
    // being present when it is dereferenced below.
    auto refuse = [] {
        throw ComponentError(InvalidContents, QStringLiteral("The bytes hold no property bag"), Source);
    };
    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    quint32 magic = 0;
    quint32 version = 0;
    quint32 count = 0;
    in >> magic >> version >> count;
    // Every entry takes at least five bytes (an empty name and a kind).
    if (in.status() != QDataStream::Ok || magic != Magic || version != Version || count > quint32(bytes.size()) / 5)
        refuse();
    QList<Entry> entries;
    // The count has been checked against the input, so the reservation stays in proportion to it:
    // 100 bytes allow at most 20 entries.
    entries.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        Entry entry;
        in >> entry.name;
        const auto value = readValue(in);
        if (!value || in.status() != QDataStream::Ok)
            refuse();
        // The bytes may hold a name in mixed case, which readProperty could not find.
        entry.name = entry.name.toLower();
        entry.value = *value;
        entries.append(std::move(entry));
    }
    if (!in.atEnd())
        refuse();
    m_entries = std::move(entries);
}
