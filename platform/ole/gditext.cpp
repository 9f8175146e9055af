/*
 * Lays text out in lines and paints them into a device context's image. drawText sends its text
 * through layout, which splits paragraphs, removes prefix marks, wraps and shortens, in that
 * order, and then aligns and paints the lines one by one. extTextOut skips layout and paints its
 * string as a single line. Both end in paintLine, which relies on the caller having set the
 * painter's font and clip.
 */
#include "platform/ole/gdiobjects_p.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace Gdi {
namespace {

using namespace Detail;

const QString Ellipsis = QStringLiteral("...");

// A line of text as drawn, with the positions of its underlined characters.
struct TextLine
{
    QString text;
    // Indexes into text, so whatever cuts the text must shift them too, as slice() does.
    QList<int> underlined;
};

// Takes the prefix marks out: "&" underlines the character after it, "&&" is one "&".
TextLine withoutPrefixes(const QString &text)
{
    TextLine line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An "&" at the very end has no character to mark and stays in the text.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            // The index is that of the output, taken before the character is added: "S&ave &&
            // exit" becomes "Save & exit" with index 1 underlined.
            if (text[i] != u'&')
                line.underlined << int(line.text.size());
        }
        line.text += text[i];
    }
    return line;
}

// The part of a line from start, length characters long.
TextLine slice(const TextLine &line, int start, int length)
{
    TextLine part{line.text.mid(start, length), {}};
    for (const int position : line.underlined) {
        if (position >= start && position < start + length)
            part.underlined << position - start;
    }
    return part;
}

// Breaks a paragraph between words so that each line fits the width where it can; a
// word wider than the width stays whole on its own line.
QList<TextLine> wrapped(const TextLine &paragraph, const QFontMetrics &metrics, int width)
{
    static const QRegularExpression word(QStringLiteral("\\S+"));
    QList<TextLine> lines;
    // -1 means that no line is open; the next word then starts one.
    int lineStart = -1;
    int lineEnd = 0;
    for (auto it = word.globalMatch(paragraph.text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int end = int(match.capturedEnd());
        // Measures from the start of the line to the end of this word, with the original spacing
        // between. Where six characters of a fixed-width font fit, "aa bb cc" breaks into "aa bb"
        // and "cc", and the space at the break is dropped. Requiring an open line is what lets an
        // overlong first word through.
        if (lineStart >= 0 && metrics.horizontalAdvance(paragraph.text.mid(lineStart, end - lineStart)) > width) {
            lines << slice(paragraph, lineStart, lineEnd - lineStart);
            lineStart = -1;
        }
        if (lineStart < 0)
            lineStart = int(match.capturedStart());
        lineEnd = end;
    }
    // A blank paragraph still yields one empty line, so it keeps its height in the layout.
    if (lineStart < 0)
        return {TextLine{}};
    lines << slice(paragraph, lineStart, lineEnd - lineStart);
    return lines;
}

// Cuts the line so that it and "..." fit the width.
TextLine ellipsized(const TextLine &line, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(line.text) <= width)
        return line;
    int kept = int(line.text.size());
    // May go down to 0, which leaves only the dots, even if they are wider than the width.
    while (kept > 0 && metrics.horizontalAdvance(line.text.left(kept) + Ellipsis) > width)
        --kept;
    // Slicing before the dots are added also drops the underlines of the characters cut off.
    TextLine cut = slice(line, 0, kept);
    cut.text += Ellipsis;
    return cut;
}

// Prefix marks go before wrapping and shortening, so that widths are measured on the text as it is
// painted.
QList<TextLine> layout(const QString &text, int flags, const QFontMetrics &metrics, int width)
{
    const bool prefixes = !(flags & DtNoPrefix);
    QList<TextLine> lines;
    // A single line keeps its line breaks as characters. In the pattern "\r\n" comes first, so
    // that the pair counts as one break and not two.
    const QStringList paragraphs = flags & DtSingleLine ? QStringList{text}
                                                        : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &paragraph : paragraphs) {
        const TextLine line = prefixes ? withoutPrefixes(paragraph) : TextLine{paragraph, {}};
        if (flags & DtWordBreak && !(flags & DtSingleLine))
            lines << wrapped(line, metrics, width);
        else
            lines << line;
    }
    // Both flags shorten by characters; after wrapping this touches only lines that hold an
    // overlong word.
    if (flags & (DtEndEllipsis | DtWordEllipsis)) {
        for (TextLine &line : lines)
            line = ellipsized(line, metrics, width);
    }
    return lines;
}

// Paints a line of text at (x, y), its cell first in opaque mode.
void paintLine(QPainter &painter, const DeviceContext &context, const QFontMetrics &metrics, int x, int y,
               const TextLine &line)
{
    // y is the top of the text cell, while QPainter draws from the baseline, hence the ascent
    // added below.
    const int width = metrics.horizontalAdvance(line.text);
    const QColor text = OleColors::fromColorRef(context.textColor);
    if (context.bkMode == Opaque)
        painter.fillRect(QRect(x, y, width, metrics.height()), OleColors::fromColorRef(context.bkColor));
    painter.setPen(text);
    painter.drawText(QPoint(x, y + metrics.ascent()), line.text);
    for (const int position : line.underlined) {
        const int left = x + metrics.horizontalAdvance(line.text.left(position));
        painter.fillRect(QRect(left, y + metrics.ascent() + 1, metrics.horizontalAdvance(line.text[position]), 1), text);
    }
}

} // namespace

// Returns the height of all lines, whether or not they were painted, and 0 without a context or
// rectangle.
int drawText(Handle dc, const QString &text, QRect *rect, int flags)
{
    const DeviceContext *context = lookup<DeviceContext>(dc);
    if (!context || !rect)
        return 0;
    const QFont font = qFontOf(dc);
    const QFontMetrics metrics(font);
    const QList<TextLine> lines = layout(text, flags, metrics, rect->width());
    const int lineHeight = metrics.height();
    const int height = int(lines.size()) * lineHeight;
    int widest = 0;
    for (const TextLine &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line.text));

    // The rectangle's width goes in as the limit for wrapping and comes out as the widest line;
    // the top left corner stays and nothing is painted.
    if (flags & DtCalcRect) {
        rect->setWidth(widest);
        rect->setHeight(height);
        return height;
    }
    int top = rect->top();
    // Vertical alignment applies to single lines only: a 14-pixel line centred in a height of 20
    // starts 3 below the top.
    if (flags & DtSingleLine) {
        if (flags & DtVCenter)
            top = rect->top() + (rect->height() - lineHeight) / 2;
        else if (flags & DtBottom)
            top = rect->top() + rect->height() - lineHeight;
    }
    QImage *pixels = pixelsOf(dc);
    if (!pixels || text.isEmpty())
        return height;
    QPainter painter(pixels);
    painter.setFont(font);
    // DtNoClip lifts only the limit of the rectangle; the drawable region still holds.
    painter.setClipRegion(flags & DtNoClip ? drawableRegion(dc) : drawableRegion(dc) & *rect);
    for (const TextLine &line : lines) {
        const int width = metrics.horizontalAdvance(line.text);
        // A line wider than the rectangle gets a negative offset, so it sticks out on both sides
        // when centred and on the left when right-aligned.
        const int left = flags & DtCenter ? rect->left() + (rect->width() - width) / 2
                         : flags & DtRight  ? rect->left() + rect->width() - width
                                            : rect->left();
        paintLine(painter, *context, metrics, left, top, line);
        top += lineHeight;
    }
    return height;
}

// Takes the text literally: "&" is not a prefix mark and line breaks do not start new lines.
bool extTextOut(Handle dc, int x, int y, int options, const QRect &rect, const QString &text)
{
    const DeviceContext *context = lookup<DeviceContext>(dc);
    QImage *pixels = pixelsOf(dc);
    if (!context || !pixels)
        return false;
    const QFont font = qFontOf(dc);
    QPainter painter(pixels);
    painter.setFont(font);
    const QRegion drawable = drawableRegion(dc);
    painter.setClipRegion(drawable);
    // This fill depends on the option alone, not on the background mode, which paintLine applies
    // separately to the text's cell.
    if (options & EtoOpaque)
        painter.fillRect(rect, OleColors::fromColorRef(context->bkColor));
    if (options & EtoClipped)
        painter.setClipRegion(drawable & rect);
    paintLine(painter, *context, QFontMetrics(font), x, y, TextLine{text, {}});
    return true;
}

} // namespace Gdi
