#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One run of a formatted caption, drawn in one style.
struct rsTextItem
{
    QString RunText;
    bool IsBold = false;
    bool IsItalic = false;
    bool IsUnderline = false;
    bool IsStrikethru = false;
    // The run begins a new line; the first run always does.
    bool NewLine = false;
    // 32-bit colour (0x00BBGGRR, or a system colour with the top bit set).
    quint32 ItemColor = 0;

    bool operator==(const rsTextItem &) const = default;
};

// The next tag found in a run's text.
struct rsNextTag
{
    int TagKind = 1;
    // "True"/"False" for the style tags, the colour number's text for a colour, "-1" for
    // the colour reset, empty otherwise.
    QString TagValue;
    // 1-based positions of the tag's "<" and of the first ">" after it; 0 when none.
    int TagStart = 0;
    int TagEnd = 0;
};

// The caption language of the formatted label: tags that switch bold, italic,
// underline, strike-through and the colour, and break lines; runs of text between
// them; word wrap at blanks.
//
//   <b> </b>  <i> </i>  <u> </u>  <s> </s>  <c=n> </c>  <cr>
//
// Tags are compared without regard to case and do not nest. Processing ends at the
// first "<" that opens no tag: from there on the caption is text as written.
namespace FormattedLabelText {

enum TagKindValue { NoTag = 1, BoldTag, ItalicTag, UnderlineTag, StrikethruTag, ColorTag, LineBreakTag };

// The width of a text in the label's font made bold and italic as given.
using TextWidth = std::function<int(const QString &text, bool bold, bool italic)>;

// Finds and classifies the first tag in a run's text.
rsNextTag GetNextTag(const QString &runText);

// Splits caption into runs at its tags. base gives the first run's style flags and
// the base colour, to which a colour reset returns.
QList<rsTextItem> CreateItems(const QString &caption, const rsTextItem &base);

// Breaks runs so that every line fits width, where it can.
void WrapTextItems(QList<rsTextItem> &TextItems, int width, const TextWidth &textWidth);

// Where to break the text s to fit width w: head, tail and a marker, "novyradek" when
// no prefix ending before a blank fits (the head is then the first word, or empty).
QStringList WrapItem(const QString &s, int w, const std::function<int(const QString &)> &textWidth);

// Inserts a copy of run i right after it.
void InsertTextItem(QList<rsTextItem> &TextItems, qsizetype i);

// The text without blanks at either end (other white space stays).
QString trimBlanks(const QString &text);

// The text that measures as high as the lines the runs make.
QString GetTestString(const QList<rsTextItem> &TextItems);

} // namespace FormattedLabelText
