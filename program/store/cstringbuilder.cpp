/*
 * Keeps UTF-16 text in a byte array and counts the bytes in use apart from the bytes allocated.
 * Append and Insert ask holds() for room, which goes through EnsureCapacity to setCapacity, where
 * both arrays are resized together. They must match in size because Insert assembles its result in
 * the second array and then swaps the two. Bad positions raise an error, while sizes beyond the
 * 32-bit range leave the text as it was.
 */
#include "program/store/cstringbuilder.h"

#include "platform/ole/componenterror.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

// The cast through 32 bits keeps the number negative even where long has 64 bits.
const long CStringBuilder::ErrorNumber = static_cast<std::int32_t>(0x80040200u);

namespace {

[[noreturn]] void raise(const char *member, const char *description)
{
    throw ComponentError(CStringBuilder::ErrorNumber, QString::fromLatin1(description),
                         QStringLiteral("CStringBuilder.") + QLatin1String(member));
}

// The largest buffer the 32-bit sizes can describe.
constexpr qint64 MaxBytes = std::numeric_limits<int>::max();

} // namespace

CStringBuilder::CStringBuilder()
    : m_BufferLen(2048)
    , m_Buffer(2048, '\0')
    , m_Scratch(2048, '\0')
{
}

void CStringBuilder::setBufferBump(int bytes)
{
    if (bytes <= 0)
        return;
    // An odd bump goes up by one, 5 to 6, so that capacities hold whole two-byte characters.
    m_Bump = bytes % 2 ? bytes + 1 : bytes;
}

// A size that rounds up beyond the 32-bit range is ignored like one of 0 or less.
void CStringBuilder::setCapacity(int bytes)
{
    if (bytes <= 0)
        return;
    // Rounds up to a multiple of the bump, in 64 bits to avoid overflow: with a bump of 2048, 2049
    // gives 4096.
    const qint64 rounded = (qint64(bytes) + m_Bump - 1) / m_Bump * m_Bump;
    if (rounded > MaxBytes)
        return;
    const int size = int(rounded);
    // Shrinking below the text in use cuts off its end.
    if (size < m_Len)
        m_Len = size;
    m_Buffer.resize(size);
    m_Scratch.resize(size);
    m_BufferLen = size;
}

QString CStringBuilder::Chars(int position) const
{
    if (position < 0 || position >= Length())
        raise("Chars", "Tried reading character past end of buffer.");
    return QString(QChar(reinterpret_cast<const char16_t *>(m_Buffer.constData())[position]));
}

void CStringBuilder::setChars(int position, const QString &character)
{
    if (position < 0 || position >= Length())
        raise("Chars", "Tried assigning character past end of buffer.");
    if (character.isEmpty())
        return; // no first character to store
    chars(m_Buffer)[position] = character.at(0).unicode();
}

void CStringBuilder::setLength(int characters)
{
    if (characters < 0 || qint64(characters) * 2 > MaxBytes)
        return;
    if (EnsureCapacity(characters * 2) >= characters * 2)
        m_Len = characters * 2;
}

CStringBuilder &CStringBuilder::Append(const QString &newText)
{
    const qint64 bytes = qint64(newText.size()) * 2;
    if (bytes == 0)
        return *this;
    // Room is secured before data() is taken, since growing may move the buffer.
    if (!holds(m_Len + bytes))
        return *this;
    std::memcpy(m_Buffer.data() + m_Len, newText.utf16(), size_t(bytes));
    m_Len += int(bytes);
    return *this;
}

bool CStringBuilder::holds(qint64 bytes)
{
    // The range check comes first because the cast to int could not carry a larger size.
    return bytes <= MaxBytes && EnsureCapacity(int(bytes)) >= bytes;
}

int CStringBuilder::EnsureCapacity(int bytes)
{
    if (m_BufferLen < bytes)
        setCapacity(bytes);
    return m_BufferLen;
}

CStringBuilder &CStringBuilder::Insert(int startIndex, const QString &newText)
{
    if (startIndex < 0 || startIndex > Length())
        raise("Insert", "Argument(s) out of range.");
    const qint64 bytes = qint64(newText.size()) * 2;
    if (bytes == 0 || !holds(m_Len + bytes))
        return *this;
    const int head = startIndex * 2;
    // Head, new text and tail are copied in turn: inserting "X" at 1 into "abc" copies 2, 2 and 4
    // bytes.
    std::memcpy(m_Scratch.data(), m_Buffer.constData(), size_t(head));
    std::memcpy(m_Scratch.data() + head, newText.utf16(), size_t(bytes));
    std::memcpy(m_Scratch.data() + head + bytes, m_Buffer.constData() + head, size_t(m_Len - head));
    SwapArrays();
    m_Len += int(bytes);
    return *this;
}

CStringBuilder &CStringBuilder::Remove(int startIndex, int length)
{
    if (startIndex < 0 || length < 0 || qint64(startIndex) + length > Length())
        raise("Remove", "Argument(s) out of range.");
    const int from = (startIndex + length) * 2;
    // The tail may overlap its new place, hence memmove: removing 1 character at 1 from "abcd"
    // moves 4 bytes down by 2.
    std::memmove(m_Buffer.data() + startIndex * 2, m_Buffer.constData() + from, size_t(m_Len - from));
    m_Len -= length * 2;
    return *this;
}

QString CStringBuilder::ToString() const
{
    if (m_Len == 0)
        return {};
    // The length is passed because old bytes may follow the text in the buffer.
    return QString(reinterpret_cast<const QChar *>(m_Buffer.constData()), m_Len / 2);
}

void CStringBuilder::SwapArrays()
{
    m_Buffer.swap(m_Scratch);
}
