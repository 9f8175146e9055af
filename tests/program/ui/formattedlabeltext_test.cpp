/*
 * Turns tagged captions into styled runs, wraps the runs to a width and compares the outcome with
 * tables of expected values. Captions go through CreateItems, and the wrapping tests hand its
 * result to WrapTextItems, which changes the list in place. The run helper builds both the
 * starting style and the expected runs, lines folds runs back into lines of text, and describe
 * prints them when a comparison fails. Wrapping uses invented character widths, so the breaks do
 * not depend on a font.
 */
#include "program/ui/formattedlabeltext.h"

#include <gtest/gtest.h>

namespace {

using namespace FormattedLabelText;

constexpr quint32 Base = 0x123456;

// A run written compactly: its text, its styles ("b", "i", "u", "s"), whether it
// begins a line, and its colour.
rsTextItem run(const QString &text, const QString &styles = {}, bool newLine = false, quint32 color = Base)
{
    rsTextItem item;
    item.RunText = text;
    item.IsBold = styles.contains(u'b');
    item.IsItalic = styles.contains(u'i');
    item.IsUnderline = styles.contains(u'u');
    item.IsStrikethru = styles.contains(u's');
    item.NewLine = newLine;
    item.ItemColor = color;
    return item;
}

std::string describe(const QList<rsTextItem> &items)
{
    // A bold first run reading Word comes out as /[Wordb 123456]: the slash marks a new line, the
    // style letters follow the text directly and the colour is in hexadecimal.
    QStringList parts;
    for (const rsTextItem &item : items)
        parts << QStringLiteral("%1[%2%3%4%5%6 %7]")
                     .arg(item.NewLine ? QStringLiteral("/") : QString(), item.RunText)
                     .arg(item.IsBold ? "b" : "", item.IsItalic ? "i" : "", item.IsUnderline ? "u" : "",
                          item.IsStrikethru ? "s" : "")
                     .arg(item.ItemColor, 0, 16);
    return parts.join(u' ').toStdString();
}

// The lines the runs make.
QStringList lines(const QList<rsTextItem> &items)
{
    QStringList result;
    for (const rsTextItem &item : items) {
        if (item.NewLine)
            result << QString();
        // A run that does not begin a line is added to the last one, so the first run must have
        // NewLine set; last() needs a list that is not empty.
        result.last() += item.RunText;
    }
    return result;
}

TEST(FormattedLabelText, CaptionsSplitIntoRuns)
{
    struct Case
    {
        const char *caption;
        QList<rsTextItem> runs;
    } cases[] = {
        {"", {run("", "", true)}},
        {"plain text", {run("plain text", "", true)}},
        {"<b>Word</b> second", {run("Word", "b", true), run(" second")}},
        {"<B>Word</B> second", {run("Word", "b", true), run(" second")}},
        {"<b><i>one</b> two</i>", {run("one", "bi", true), run(" two", "i")}},
        {"a<b> <i>b", {run("a ", "", true), run("b", "bi")}},
        {"<u>under</U><S>struck", {run("under", "u", true), run("struck", "s")}},
        // Tags with no visible effect.
        {"</b>text", {run("text", "", true)}},
        {"<b></b>", {run("", "", true)}},
        {"text<b>  ", {run("text", "", true)}},
        // Colours: n as given, -1 and the reset back to the base colour.
        {"<c=255>red</c> rest", {run("red", "", true, 255), run(" rest")}},
        {"<c=255>red<c=-1> rest", {run("red", "", true, 255), run(" rest")}},
        {"<C=+65280>x", {run("x", "", true, 65280)}},
        {"<c=254.5>x", {run("x", "", true, 254)}},
        {"<c=-2147483640>x", {run("x", "", true, 0x80000008)}},
        // Line breaks.
        {"one<cr>two", {run("one", "", true), run("two", "", true)}},
        {"<cr>two", {run("", "", true), run("two", "", true)}},
        {"one<cr><cr>two", {run("one", "", true), run("", "", true), run("two", "", true)}},
        {"one<CR>", {run("one", "", true)}},
        {"<b>bold<cr>still", {run("bold", "b", true), run("still", "b", true)}},
        // A "<" that opens no tag: from there on the caption is text as written.
        {"a <x> <b>b", {run("a <x> <b>b", "", true)}},
        {"<b>a</b> <c=>x<b>y", {run("a", "b", true), run(" <c=>x<b>y")}},
        {"<c=red>x", {run("<c=red>x", "", true)}},
        {"<c=99999999999>x", {run("<c=99999999999>x", "", true)}},
        {"<b >x", {run("<b >x", "", true)}},
        {"x <b", {run("x <b", "", true)}},
        {"< b>x</b>", {run("< b>x</b>", "", true)}},
    };
    for (const Case &c : cases) {
        // The starting run has NewLine off, yet the first run expected in each case has it on:
        // CreateItems sets it. The blank between two tags goes to the run before them, and a
        // colour is taken as 32 bits, so -2147483640 becomes 0x80000008.
        const QList<rsTextItem> runs = CreateItems(QString::fromUtf8(c.caption), run("", "", false, Base));
        EXPECT_EQ(runs, c.runs) << c.caption << "\n  got:      " << describe(runs)
                                << "\n  expected: " << describe(c.runs);
    }
}

TEST(FormattedLabelText, FirstRunTakesTheStylesOfTheFont)
{
    // The starting run is bold and underlined. The closing tag takes bold away from b and leaves
    // the underline, and the opening tag restores bold for c.
    const QList<rsTextItem> runs = CreateItems(QStringLiteral("a</b>b<b>c"), run("", "bu", false, Base));
    EXPECT_EQ(runs, QList<rsTextItem>({run("a", "bu", true), run("b", "u"), run("c", "bu")})) << describe(runs);
}

TEST(FormattedLabelText, NextTagIsFoundAndClassified)
{
    struct Case
    {
        const char *text;
        int kind;
        const char *value;
        // Positions count from 1, and 0 means not found: in a<q>b the bracket opens at 2 and
        // closes at 4, while a<b has a start but an end of 0.
        int start;
        int end;
    } cases[] = {
        {"no tag", NoTag, "", 0, 0},
        {"a<b", NoTag, "", 2, 0},
        {"a<q>b", NoTag, "", 2, 4},
        {"<I>", ItalicTag, "True", 1, 3},
        {"xx</s>", StrikethruTag, "False", 3, 6},
        {"x<C=12>", ColorTag, "12", 2, 7},
        {"</c>", ColorTag, "-1", 1, 4},
        {"<Cr>", LineBreakTag, "", 1, 4},
        {"<c=>", NoTag, "", 1, 4},
    };
    for (const Case &c : cases) {
        // NoTag with both positions set means a bracketed text that is no tag. A closing colour
        // tag yields the value -1, the same one a caption can write to return to the base colour.
        const rsNextTag tag = GetNextTag(QString::fromUtf8(c.text));
        EXPECT_EQ(tag.TagKind, c.kind) << c.text;
        EXPECT_EQ(tag.TagValue, QString::fromUtf8(c.value)) << c.text;
        EXPECT_EQ(tag.TagStart, c.start) << c.text;
        EXPECT_EQ(tag.TagEnd, c.end) << c.text;
    }
}

// Ten units a character, twelve in bold: a control 100 units wide holds ten.
int width(const QString &text, bool bold, bool)
{
    return int(text.size()) * (bold ? 12 : 10);
}

TEST(FormattedLabelText, WrapBreaksAtTheLastBlankThatFits)
{
    struct Case
    {
        const char *caption;
        QStringList lines;
    } cases[] = {
        {"aaaa bbbb", {"aaaa bbbb"}},
        {"aaaa bbbb cccc", {"aaaa bbbb", "cccc"}},
        {"aaaa   bbbb   cccc", {"aaaa", "bbbb", "cccc"}},
        {"aaaa bbbb cccc dddd eeee", {"aaaa bbbb", "cccc dddd", "eeee"}},
        // A run whose first word does not fit what is left moves to the next line whole.
        {"aaaaaaa<i>bbbbb cc", {"aaaaaaa", "bbbbb cc"}},
        {"aaaaaaa<i> bbbb cc", {"aaaaaaa", " bbbb cc"}},
        // A word wider than the control stands alone; the rest of its run goes on.
        {"aaaaaaaaaaaaaaa bb", {"aaaaaaaaaaaaaaa", "bb"}},
        // A run without a blank wider than the control stays whole; the next run breaks.
        {"aaaaaaaaaaaa<i>bb", {"aaaaaaaaaaaa", "bb"}},
        {"aaaaaaaaaaaa", {"aaaaaaaaaaaa"}},
        // Bold runs measure wider.
        {"<b>aaaa bbbb</b>", {"aaaa", "bbbb"}},
        // Line breaks start lines afresh.
        {"aaaa bbbb<cr>cccc dddd eeee", {"aaaa bbbb", "cccc dddd", "eeee"}},
    };
    for (const Case &c : cases) {
        QList<rsTextItem> runs = CreateItems(QString::fromUtf8(c.caption), run("", "", false, Base));
        // aaaa bbbb takes 90 of the 100 units and stays; with cccc it would take 140, so the break
        // falls at the second blank, which is dropped. In bold the same nine characters take 108
        // and are split.
        WrapTextItems(runs, 100, width);
        EXPECT_EQ(lines(runs), c.lines) << c.caption << "\n  got: " << describe(runs);
    }
}

TEST(FormattedLabelText, WrapKeepsTheStylesOfTheRunItBreaks)
{
    QList<rsTextItem> runs = CreateItems(QStringLiteral("x<c=255><u>aaa bbb ccc"), run("", "", false, Base));
    // x uses 10 units and leaves 90. aaa bbb needs 70 and stays beside it; ccc moves down and
    // carries the underline and colour 255 along.
    WrapTextItems(runs, 100, width);
    EXPECT_EQ(runs, QList<rsTextItem>({run("x", "", true), run("aaa bbb", "u", false, 255),
                                       run("ccc", "u", true, 255)}))
        << describe(runs);
}

TEST(FormattedLabelText, WrapItemChoosesTheBreak)
{
    auto w = [](const QString &text) { return int(text.size()) * 10; };
    // The result has three parts: the text that stays, the rest, and a mark set when the first
    // word alone is too wide. A piece exactly as wide as the limit still fits: aa bb is 50 of 50.
    EXPECT_EQ(WrapItem(QStringLiteral("aa bb cc"), 50, w), QStringList({"aa bb", "cc", ""}));
    EXPECT_EQ(WrapItem(QStringLiteral("aa  bb"), 30, w), QStringList({"aa", "bb", ""}));
    EXPECT_EQ(WrapItem(QStringLiteral("aaaa bb"), 30, w), QStringList({"aaaa", "bb", "novyradek"}));
    EXPECT_EQ(WrapItem(QStringLiteral("aaaa"), 30, w), QStringList({"", "", "novyradek"}));
}

TEST(FormattedLabelText, TestStringMeasuresTheLines)
{
    EXPECT_EQ(GetTestString(CreateItems(QString(), run(""))), QString());
    // The caption makes four lines, one of them empty, and the result holds three ABCD lines; the
    // letters of the runs are not copied.
    EXPECT_EQ(GetTestString(CreateItems(QStringLiteral("a<b>b<cr>c<cr><cr>d"), run(""))),
              QStringLiteral("ABCD\r\nABCD\r\nABCD\r\n"));
    // Trimming stops at a line feed: the blank after it goes, the line feed itself stays.
    EXPECT_EQ(trimBlanks(QStringLiteral("  a b\n ")), QStringLiteral("a b\n"));
}

} // namespace
