#pragma once

#include <QByteArray>
#include <QString>

// A growable text buffer: long texts are assembled with chained Append calls and
// taken with ToString. Lengths and positions are in characters, capacities in bytes
// (two bytes a character); the buffer grows in steps of BufferBump bytes. A length,
// capacity or text that would take the buffer beyond the 32-bit sizes is ignored.
class CStringBuilder
{
public:
    // The number of the errors the members raise.
    static const long ErrorNumber;

    CStringBuilder();

    int BufferBump() const { return m_Bump; }
    void setBufferBump(int bytes);

    int Capacity() const { return m_BufferLen; }
    void setCapacity(int bytes);

    // Raise ComponentError when position is outside 0 .. Length() - 1.
    QString Chars(int position) const;
    void setChars(int position, const QString &character);

    int Length() const { return m_Len / 2; }
    void setLength(int characters);

    CStringBuilder &Append(const QString &newText);
    int EnsureCapacity(int bytes);
    CStringBuilder &Insert(int startIndex, const QString &newText);
    CStringBuilder &Remove(int startIndex, int length);
    QString ToString() const;

private:
    // Grows the capacity to bytes; false when the 32-bit sizes cannot describe them.
    bool holds(qint64 bytes);
    void SwapArrays();
    char16_t *chars(QByteArray &array) { return reinterpret_cast<char16_t *>(array.data()); }

    int m_Bump = 2048;
    int m_Len = 0;
    int m_BufferLen = 0;
    QByteArray m_Buffer;
    QByteArray m_Scratch;
};
