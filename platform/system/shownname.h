#pragma once

#include <string>
#include <string_view>

#ifdef QT_CORE_LIB
#include <QString>
#include <QStringList>
#endif

// A name (or any text others chose) as it is shown to the user: control characters and
// the marks that change the direction of the text around them are written as escapes
// ("\u001B", "\u202E"), so that a name cannot colour a terminal, forge a line or show its
// letters in another order than they are. Bytes that are not UTF-8 are shown as "\xNN".
// Plain C++: the self-extractor uses it too.
namespace ShownName {

std::string escaped(std::string_view utf8);
// Whether the character is one that is shown escaped.
bool hidden(char32_t c);

#ifdef QT_CORE_LIB
inline QString escaped(const QString &text)
{
    // Every such character lies in the basic plane: one UTF-16 unit each.
    for (const QChar c : text) {
        if (hidden(c.unicode()))
            return QString::fromStdString(escaped(std::string_view(text.toStdString())));
    }
    return text;
}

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
