/*
 * Wraps each line of a text in a direction mark and a closing mark, and takes such marks out
 * again.
 */
#include "program/ui/owndirection.h"

#include <QStringList>

namespace OwnDirection {

namespace {

constexpr QChar LeftToRightEmbedding(0x202A);
constexpr QChar RightToLeftEmbedding(0x202B);
constexpr QChar PopDirectionalFormatting(0x202C);

} // namespace

QString embedded(const QString &text)
{
    // An embedding ends with its paragraph: each line gets its own.
    const QString lineBreak = QStringLiteral("\r\n");
    QStringList lines = text.split(lineBreak);
    for (QString &line : lines) {
        // An empty line stays empty, so an empty text gains no marks.
        if (!line.isEmpty())
            line = (line.isRightToLeft() ? RightToLeftEmbedding : LeftToRightEmbedding) + line + PopDirectionalFormatting;
    }
    return lines.join(lineBreak);
}

QString plain(QString text)
{
    // Marks the text had before embedded() go too.
    return text.remove(LeftToRightEmbedding).remove(RightToLeftEmbedding).remove(PopDirectionalFormatting);
}

} // namespace OwnDirection
