#include "platform/system/nativename.h"
#include "platform/system/shownname.h"

#include <gtest/gtest.h>

namespace {

// Names that would show as something they are not, as bytes and as text: each invisible
// or reordering character and each byte that is not UTF-8 is written out; what a reader
// sees as it is stays.
TEST(ShownName, InvisibleCharactersAndBytesAreWrittenOut)
{
    struct Case
    {
        QByteArray bytes;
        const char *shown;
    };
    const Case cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"caf\xc3\xa9 \xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x98\x80"},
        {"tpl_\xe2\x80\xae" "fdp.exe.ZVT", "tpl_\\u202Efdp.exe.ZVT"},
        {"two\nlines\r\tand\x1b[31m\x7f", "two\\u000Alines\\u000D\\u0009and\\u001B[31m\\u007F"},
        // Zero-width space, non-joiner, joiner, word joiner, byte order mark, soft hyphen.
        {"zw_a\xe2\x80\x8b\xe2\x80\x8d" "b", "zw_a\\u200B\\u200Db"},
        {"a\xe2\x80\x8c" "b\xe2\x81\xa0" "c\xef\xbb\xbf" "d\xc2\xad" "e", "a\\u200Cb\\u2060c\\uFEFFd\\u00ADe"},
        {"line\xe2\x80\xa8sep\xe2\x80\xa9", "line\\u2028sep\\u2029"},
        {"iso\xe2\x81\xa7x\xe2\x81\xa9 mark\xe2\x80\x8f", "iso\\u2067x\\u2069 mark\\u200F"},
        // A tag character, beyond the basic plane.
        {"flag\xf3\xa0\x80\x81", "flag\\U000E0001"},
        {"bad\xff\xfe utf8 \xc3", "bad\\xFF\\xFE utf8 \\xC3"},
        {"over\xc0\xaflong", "over\\xC0\\xAFlong"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(ShownName::escaped(std::string_view(c.bytes.constData(), size_t(c.bytes.size()))), c.shown);
        // The same name read from the file system as text.
        EXPECT_EQ(ShownName::escaped(NativeName::decode(c.bytes)), QString::fromUtf8(c.shown));
    }
    // Text that needs nothing written out is the text itself; a lone surrogate that is
    // no byte is written out as the unit it is.
    const QString plain = QString::fromUtf8("Weekly backup");
    EXPECT_TRUE(ShownName::escaped(plain).isSharedWith(plain));
    EXPECT_EQ(ShownName::escaped(QString(QChar(0xD800)) + u'x'), QStringLiteral("\\uD800x"));
}

// Every character Unicode calls a control, a format character or a line or paragraph
// separator is hidden, and no other (as far as both this build's Qt and the escaper know
// the characters).
TEST(ShownName, HidesExactlyTheControlFormatAndSeparatorCharacters)
{
    const QChar::UnicodeVersion known = std::min(QChar::currentUnicodeVersion(), QChar::Unicode_14_0);
    QList<char32_t> wrong;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const QChar::UnicodeVersion since = QChar::unicodeVersion(c);
        if (since == QChar::Unicode_Unassigned || since > known)
            continue;
        const QChar::Category category = QChar::category(c);
        const bool invisible = category == QChar::Other_Control || category == QChar::Other_Format ||
                               category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
        if (ShownName::hidden(c) != invisible && wrong.size() < 20)
            wrong << c;
    }
    EXPECT_TRUE(wrong.isEmpty()) << QString::number(wrong.value(0), 16).toStdString() << " and "
                                 << wrong.size() - 1 << " more";
}

} // namespace
