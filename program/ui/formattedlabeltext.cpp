/*
 * Splits a tagged caption into runs of uniform format and breaks these into lines. CreateItems
 * works from left to right, cutting the current run at its first tag and going on with the text
 * behind it. WrapTextItems then walks the finished runs with a width function from the caller,
 * splits the ones that are too long with WrapItem, and marks the start of a line by setting
 * NewLine on a run.
 */
#include "program/ui/formattedlabeltext.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace FormattedLabelText {

namespace {

// Third element of WrapItem's result when no blank gives a break that suits the width.
const QString NewLineMarker = QStringLiteral("novyradek");

// True for the empty text too; only the space character counts, so a tab is not blank.
bool isBlank(const QString &text)
{
    for (QChar c : text)
        if (c != u' ')
            return false;
    return true;
}

QString trimLeft(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u' ')
        ++start;
    return text.mid(start);
}

QString trimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    return text.left(end);
}

// A colour number: an optionally signed decimal number, with or without a fraction,
// whose nearest whole number (halves to even) is a 32-bit signed integer.
bool colorNumber(const QString &text, qint32 *value)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!number.match(text).hasMatch())
        return false;
    // 2.5 becomes 2 and 3.5 becomes 4. The range is checked before the cast, as converting a
    // double that does not fit is undefined.
    const double rounded = std::nearbyint(text.toDouble());
    if (rounded < std::numeric_limits<qint32>::min() || rounded > std::numeric_limits<qint32>::max())
        return false;
    if (value)
        *value = qint32(rounded);
    return true;
}

void classify(rsNextTag &tag, const QString &tagText)
{
    struct StyleTag
    {
        const char *on;
        const char *off;
        TagKindValue kind;
    };
    static constexpr StyleTag Styles[] = {
        {"<b>", "</b>", BoldTag},
        {"<i>", "</i>", ItalicTag},
        {"<u>", "</u>", UnderlineTag},
        {"<s>", "</s>", StrikethruTag},
    };
    for (const StyleTag &style : Styles) {
        if (tagText == QLatin1String(style.on) || tagText == QLatin1String(style.off)) {
            tag.TagKind = style.kind;
            tag.TagValue = tagText == QLatin1String(style.on) ? QStringLiteral("True") : QStringLiteral("False");
            return;
        }
    }
    if (tagText == QLatin1String("<cr>")) {
        tag.TagKind = LineBreakTag;
    } else if (tagText == QLatin1String("</c>")) {
        tag.TagKind = ColorTag;
        tag.TagValue = QStringLiteral("-1");
    } else if (tagText.startsWith(QLatin1String("<c="))) {
        // Takes what stands between the equals sign and the closing bracket: "<c=255>" has 7
        // characters, so 3 are taken from index 3. If that is no colour number, the tag's kind
        // stays unset.
        const QString n = tagText.mid(3, tagText.size() - 4);
        if (colorNumber(n, nullptr)) {
            tag.TagKind = ColorTag;
            tag.TagValue = n;
        }
    }
}

void applyTag(const rsNextTag &tag, rsTextItem &item, quint32 baseColor)
{
    const bool on = tag.TagValue == QLatin1String("True");
    switch (tag.TagKind) {
    case BoldTag: item.IsBold = on; break;
    case ItalicTag: item.IsItalic = on; break;
    case UnderlineTag: item.IsUnderline = on; break;
    case StrikethruTag: item.IsStrikethru = on; break;
    case ColorTag: {
        qint32 value = 0;
        // Both "</c>" and "<c=-1>" arrive as -1 and return to the base colour. Other negative
        // numbers keep their bit pattern: -2147483633 becomes 0x8000000F, a system colour.
        if (tag.TagValue == QLatin1String("-1"))
            item.ItemColor = baseColor;
        else if (colorNumber(tag.TagValue, &value))
            item.ItemColor = quint32(value);
        break;
    }
    case LineBreakTag: item.NewLine = true; break;
    default: break;
    }
}

} // namespace

rsNextTag GetNextTag(const QString &runText)
{
    rsNextTag tag;
    const qsizetype start = runText.indexOf(u'<');
    if (start < 0)
        return tag;
    // Positions are 1-based: in "ab<b>c" TagStart is 3 and TagEnd 5, so left(2) is the text before
    // the tag and mid(5) the text after it.
    tag.TagStart = int(start + 1);
    const qsizetype end = runText.indexOf(u'>', start);
    if (end < 0)
        return tag;
    tag.TagEnd = int(end + 1);
    // Lower case lets "<B>" match as well; the caption itself is not altered.
    classify(tag, runText.mid(start, end - start + 1).toLower());
    return tag;
}

QList<rsTextItem> CreateItems(const QString &caption, const rsTextItem &base)
{
    rsTextItem first = base;
    first.RunText = caption;
    first.NewLine = true;
    QList<rsTextItem> items{first};
    qsizetype current = 0;
    rsNextTag tag = GetNextTag(items[current].RunText);
    // "<b>Hi</b> all" first becomes one bold run "Hi</b> all", then the bold run "Hi" and the
    // plain run " all". The first tag that is not recognised ends the loop, and the text from
    // there on stays in its run as it is written.
    while (tag.TagKind != NoTag) {
        const QString text = items[current].RunText;
        const QString before = text.left(tag.TagStart - 1);
        const QString after = text.mid(tag.TagEnd);
        // A line break is excepted so that its empty run survives: "a<cr><cr>b" gives "a", an
        // empty line and "b". Blanks in front of a tag at the very start have no run before them
        // and are dropped.
        if (isBlank(before) && tag.TagKind != LineBreakTag) {
            // Tags with only blanks between them act on the same run; the blanks go
            // to the run before.
            if (current > 0)
                items[current - 1].RunText += before;
            items[current].RunText = after;
            applyTag(tag, items[current], base.ItemColor);
        } else {
            items[current].RunText = before;
            // Nothing visible follows, so a closing tag or a line break at the end of the caption
            // adds no run.
            if (isBlank(after))
                break;
            rsTextItem next = items[current];
            next.RunText = after;
            // The copy may have inherited the flag from the current run. It is cleared before
            // applyTag, which sets it again for a line break.
            next.NewLine = false;
            applyTag(tag, next, base.ItemColor);
            items.append(next);
            current = items.size() - 1;
        }
        tag = GetNextTag(items[current].RunText);
    }
    return items;
}

void WrapTextItems(QList<rsTextItem> &TextItems, int width, const TextWidth &textWidth)
{
    // Width taken up on the current line, the run being looked at included.
    int usedWidth = 0;
    qsizetype i = 0;
    while (i < TextItems.size()) {
        rsTextItem &item = TextItems[i];
        const int runWidth = textWidth(item.RunText, item.IsBold, item.IsItalic);
        if (item.NewLine)
            usedWidth = 0;
        usedWidth += runWidth;
        if (usedWidth <= width) {
            ++i;
            continue;
        }
        const bool bold = item.IsBold;
        const bool italic = item.IsItalic;
        // The room left for this run: at width 100, with 60 used before a run of 70, usedWidth is
        // 130 and 100 - (130 - 70) = 40 remain.
        const QStringList sLine = WrapItem(item.RunText, width - (usedWidth - runWidth),
                                           [&](const QString &text) { return textWidth(text, bold, italic); });
        if (!isBlank(sLine[0])) {
            if (sLine[2] == NewLineMarker && !item.NewLine) {
                item.NewLine = true; // measured again on its own line
            } else {
                // Inserting can move the list's elements, so item must not be used from here on;
                // the two halves are reached by index. The second half is measured next, on a line
                // of its own.
                InsertTextItem(TextItems, i);
                TextItems[i].RunText = sLine[0];
                TextItems[i + 1].RunText = sLine[1];
                TextItems[i + 1].NewLine = true;
                ++i;
            }
        } else if (!item.NewLine) {
            // Nothing of the run fits behind the others, so it moves to a new line and is measured
            // again there; i stays where it is.
            item.NewLine = true;
        } else if (i == TextItems.size() - 1) {
            // A run that cannot be split even on its own line stays too wide. As the last one it
            // ends the loop; otherwise the following run starts a new line.
            break;
        } else {
            TextItems[i + 1].NewLine = true;
            ++i;
        }
    }
}

QStringList WrapItem(const QString &s, int w, const std::function<int(const QString &)> &textWidth)
{
    const qsizetype L = s.size();
    // 1-based positions of blanks; L + 1 when there is none.
    auto nextSpace = [&](qsizetype after) {
        // A 1-based position is also the 0-based index of the character behind it, so
        // nextSpace(p1) searches behind the blank at p1.
        const qsizetype found = s.indexOf(u' ', after);
        return found < 0 ? L + 1 : found + 1;
    };
    qsizetype p1 = nextSpace(0);
    qsizetype p2 = nextSpace(p1);
    while (p1 != L + 1) {
        const QString h1 = s.left(p1 - 1);
        const QString h2 = s.left(p2 - 1);
        // Looks for the last blank before the text gets too wide. At 10 per character and w 80,
        // "one two three" splits into "one two" (70) and "three", since the whole takes 130.
        if (textWidth(h1) <= w && textWidth(h2) > w)
            return {trimRight(h1), trimLeft(s.mid(p1)), QString()};
        p1 = p2;
        p2 = nextSpace(p1);
    }
    // Reached when no blank suits, as with a first word wider than w. The cut is then made at the
    // first blank; a text without one yields two empty parts.
    const qsizetype firstSpace = s.indexOf(u' ');
    if (firstSpace < 0)
        return {QString(), QString(), NewLineMarker};
    return {s.left(firstSpace), trimLeft(s.mid(firstSpace + 1)), NewLineMarker};
}

void InsertTextItem(QList<rsTextItem> &TextItems, qsizetype i)
{
    // The copy carries the format over to the second half; the caller shares out the text.
    TextItems.insert(i + 1, TextItems.at(i));
}

QString trimBlanks(const QString &text)
{
    return trimLeft(trimRight(text));
}

QString GetTestString(const QList<rsTextItem> &TextItems)
{
    QString text;
    // Starts at the second run, as the first opens the first line without a break. Three lines
    // give two breaks, which is why the line count is one more than the breaks.
    for (qsizetype i = 1; i < TextItems.size(); ++i)
        if (TextItems.at(i).NewLine)
            text += QStringLiteral("ABCD\r\n");
    return text;
}

} // namespace FormattedLabelText
