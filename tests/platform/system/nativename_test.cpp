#include "platform/system/nativename.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (char16_t unit : list)
        text += QChar(unit);
    return text;
}

std::string hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toStdString();
}

// Bytes as a name holds them, and the text they read as: every byte that is not part of
// valid UTF-8 stands alone as U+DC80..U+DCFF, and the text gives the same bytes back.
TEST(NativeName, BytesReadAsTextAndBack)
{
    struct Case { QByteArray bytes; QString text; bool holdsBytes; };
    const Case cases[] = {
        {"/tmp/a b.txt", "/tmp/a b.txt", false},
        {"caf\xc3\xa9", u"caf\u00e9"_qs, false},
        {"\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb", u"\u0444\u0430\u0439\u043b"_qs, false},
        {"\xe6\x96\x87\xe4\xbb\xb6", u"\u6587\u4ef6"_qs, false},
        {"\xd9\x85\xd9\x84\xd9\x81", u"\u0645\u0644\u0641"_qs, false},
        {"\xf0\x9f\x98\x80", units({0xD83D, 0xDE00}), false},
        {"\xef\xbf\xbd", u"\ufffd"_qs, false},
        // A byte order mark inside a name is a character of it, kept.
        {"a\xef\xbb\xbf" "b", u"a\ufeffb"_qs, false},
        // Lone bytes from 0x80 to 0xFF.
        {"dir\xe9", "dir" + units({0xDCE9}), true},
        {"\x80", units({0xDC80}), true},
        {"\xff", units({0xDCFF}), true},
        {"\xe9\xc3\xa9", units({0xDCE9, 0xE9}), true},
        // Overlong forms, cut sequences, encoded surrogates and code points past U+10FFFF
        // are no text: each of their bytes stands alone.
        {"\xc0\xaf", units({0xDCC0, 0xDCAF}), true},
        {"\xe0\x80\xaf", units({0xDCE0, 0xDC80, 0xDCAF}), true},
        {"\xe2\x82", units({0xDCE2, 0xDC82}), true},
        {"\xe2\x82x", units({0xDCE2, 0xDC82, u'x'}), true},
        {"\xf0\x9f\x98", units({0xDCF0, 0xDC9F, 0xDC98}), true},
        {"\xed\xb3\xa9", units({0xDCED, 0xDCB3, 0xDCA9}), true},
        {"\xf4\x90\x80\x80", units({0xDCF4, 0xDC90, 0xDC80, 0xDC80}), true},
        {"\xf0\x9f\x98\x80\xe9", units({0xD83D, 0xDE00, 0xDCE9}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        const QString text = NativeName::decode(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(hex(NativeName::encode(text)), hex(c.bytes));
        EXPECT_EQ(NativeName::holdsBytes(text), c.holdsBytes);
        const QString shown = NativeName::readable(text);
        EXPECT_FALSE(NativeName::holdsBytes(shown));
        EXPECT_EQ(shown == text, !c.holdsBytes);
        EXPECT_EQ(shown.toUtf8(), QString::fromUtf8(c.bytes).toUtf8()) << "shown as a UTF-8 reader shows it";
    }
}

// Text comes back from its bytes when it is text, or bytes standing alone that are still
// no text together. Stand-ins that together spell text read back as that text; other lone
// surrogates stand for no byte and are written as U+FFFD.
TEST(NativeName, TextWrittenAsBytesAndBack)
{
    struct Case { QString text; QByteArray bytes; QString readBack; };
    const Case cases[] = {
        {u"/home/\u00fcser/\u6587\u4ef6"_qs, "/home/\xc3\xbcser/\xe6\x96\x87\xe4\xbb\xb6", u"/home/\u00fcser/\u6587\u4ef6"_qs},
        {"dir" + units({0xDCE9}), "dir\xe9", "dir" + units({0xDCE9})},
        {units({0xDCC3, 0xDCA9}), "\xc3\xa9", u"\u00e9"_qs},
        {units({0xDC41}), "\xef\xbf\xbd", u"\ufffd"_qs},
        {units({0xD800}) + "x", "\xef\xbf\xbdx", u"\ufffdx"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        EXPECT_EQ(hex(NativeName::encode(c.text)), hex(c.bytes));
        EXPECT_EQ(NativeName::decode(NativeName::encode(c.text)), c.readBack);
    }
}

// A name is stored as text as it always was; one that holds bytes that are not text, as a
// file URI of its bytes. What other configuration files hold reads back unchanged.
TEST(NativeName, StoredFormsReadBack)
{
    const QString bytes = "/tmp/dir" + units({0xDCE9}) + u"/caf\u00e9 100%"_qs;
    const QString stored = NativeName::storable(bytes);
    EXPECT_EQ(stored, "file:///tmp/dir%E9/caf%C3%A9%20100%25");
    EXPECT_EQ(NativeName::fromStorable(stored), bytes);
    for (const QString &text : {u"/tmp/caf\u00e9 100%E9"_qs, QString("C:\\Docs\\x%41.txt"), QString("/tmp/file:"),
                                u"\\\\server\\share\\\u00e9"_qs, QString()}) {
        EXPECT_EQ(NativeName::storable(text), text);
        EXPECT_EQ(NativeName::fromStorable(text), text);
    }
}

// Names that a configuration file's line would not give back as they are (its reader trims
// a value's blanks and drops a pair of quotation marks around it; a line break ends the
// line) are stored as file URIs of their bytes too, and read back exactly; blanks and
// quotation marks inside a name keep it text.
TEST(NativeName, NamesALineWouldChangeAreStoredAsTheirBytes)
{
    struct Case { QString name; QString stored; };
    const Case cases[] = {
        {"/tmp/space ", "file:///tmp/space%20"},
        {" /tmp/x", "file://%20/tmp/x"},
        {"/tmp/new\nline", "file:///tmp/new%0Aline"},
        {"/tmp/cr\rx", "file:///tmp/cr%0Dx"},
        {"/tmp/tab\t", "file:///tmp/tab%09"},
        {u"/tmp/nbsp\u00a0"_qs, "file:///tmp/nbsp%C2%A0"},
        {u"\u3000/tmp/x"_qs, "file://%E3%80%80/tmp/x"},
        {"\"quoted\"", "file://%22quoted%22"},
        {"'single'", "file://%27single%27"},
        {"file:///tmp/x", "file://file%3A///tmp/x"},
        {"/tmp/a b", "/tmp/a b"},
        {"/tmp/ lead", "/tmp/ lead"},
        {"/tmp/\"x\"", "/tmp/\"x\""},
        {"\"/tmp/x", "\"/tmp/x"},
        {"/tmp/in\tside", "/tmp/in\tside"},
        {"/tmp/file://x", "/tmp/file://x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(hex(c.name.toUtf8()));
        const QString stored = NativeName::storable(c.name);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(NativeName::fromStorable(stored), c.name);
    }
}

TEST(NativeName, ArgumentsAndFilesKeepTheirBytes)
{
    // A file manager's drag names files by URLs.
    EXPECT_EQ(NativeName::localFile(QUrl("file:///tmp/dir%E9/caf%C3%A9%20100%25")),
              "/tmp/dir" + units({0xDCE9}) + u"/caf\u00e9 100%"_qs);
    EXPECT_EQ(NativeName::localFile(QUrl("https://example.org/dir%E9")), QString());

    const char *argv[] = {"Pendrel", "/tmp/dir\xe9", "plain", "\xd1\x84"};
    EXPECT_EQ(NativeName::arguments(4, argv),
              QStringList({"/tmp/dir" + units({0xDCE9}), "plain", u"\u0444"_qs}));

    QTemporaryDir folder;
    const QByteArray native = QFile::encodeName(folder.path()) + "/dir\xe9";
    ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
    const QString name = NativeName::decode(native);
    EXPECT_TRUE(NativeName::exists(name));
    EXPECT_FALSE(QFileInfo::exists(name)) << "Qt reaches another name";
    EXPECT_FALSE(NativeName::exists(folder.path() + "/dir"));
    // A name relative to a current folder so named keeps its bytes too.
    char *before = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(native.constData()), 0);
    EXPECT_EQ(NativeName::currentFolder(), name);
    EXPECT_EQ(::chdir(before), 0);
    ::free(before);
    ::rmdir(native.constData()); // Qt cannot reach it to remove it
}

} // namespace
