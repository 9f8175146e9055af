#pragma once

#include <string>
#include <string_view>

#ifdef QT_CORE_LIB
#include <QString>
#include <QStringList>
#endif

// A name (or any text others chose) as it is shown to the user: control characters, line
// and paragraph separators and the invisible format characters (direction marks and
// overrides, zero-width spaces and joiners) are written as escapes ("\u001B", "\u202E",
// "\u200B"; "\UXXXXXXXX" beyond the basic plane), so that a name cannot colour a terminal,
// forge a line, show its letters in another order than they are or pass for another name.
// Bytes that are not UTF-8 are shown as "\xNN".
// Plain C++: the self-extractor uses it too.
namespace ShownName {

std::string escaped(std::string_view utf8);
// Whether the character is one that is shown escaped.
bool hidden(char32_t c);

#ifdef QT_CORE_LIB
// The same for text: a lone surrogate U+DC80..U+DCFF, which stands for a byte that is not
// UTF-8 in a name read from the file system, is shown as that byte ("\xNN").
QString escaped(const QString &text);

// A message of the program's own that holds names: each of its lines escaped, the line
// breaks it puts between them ("\r\n") kept as line breaks.
inline QString escapedLines(const QString &text)
{
    const QString lineBreak = QStringLiteral("\r\n");
    QStringList lines = text.split(lineBreak);
    for (QString &line : lines)
        line = escaped(line);
    return lines.join(lineBreak);
}
#endif

} // namespace ShownName
