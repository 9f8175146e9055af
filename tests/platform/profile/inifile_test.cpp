/*
 * Checks how ini-style profiles are read and rewritten, down to the bytes left on disk. A typical
 * test puts exact bytes into its own temporary folder, calls the Profile functions with that path,
 * and compares either the value read back or the whole file. Comparing whole files also catches
 * damage to lines the call had no business touching: comments, blank lines, order and spelling.
 * One test hands the written file to outside programs, another also drives an IniFile in memory,
 * and the number parsing is tested on plain text without a file.
 */
#include "platform/profile/inifile.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns the path it was given, so a test can create a file and name it in one expression. The
// file is opened without the Text flag, so CR and LF reach the disk exactly as the test spells
// them, and it is closed and flushed before the caller sees the path.
QString writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

// Reads the raw bytes without going through Profile, so that line ends, order and encoding can be
// compared rather than what the reader makes of them.
QByteArray readProfile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// gtest builds a new fixture object for each test, so each has a fresh folder, which QTemporaryDir
// removes at the end. Tests can therefore share the default file name without seeing each other's
// data.
class ProfileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Only builds a path and creates nothing; tests for missing files depend on that.
    QString file(const QString &name = QStringLiteral("a.ZVB")) const { return dir.filePath(name); }
};

TEST_F(ProfileTest, ReadsWithoutRegardToCaseAndStripsQuotes)
{
    const QString path = writeText(file(), "; comment\r\n[Backup]\r\nStatus=OK\r\n"
                                           "  Quoted =  \"two words\"  \r\nSingle='x'\r\nHalf=\"x\r\n");
    EXPECT_EQ(Profile::readString(path, "backup", "STATUS"), "OK");
    EXPECT_EQ(Profile::readString(path, "BACKUP", "quoted"), "two words");
    EXPECT_EQ(Profile::readString(path, "Backup", "Single"), "x");
    // A quote without a partner is part of the value and stays.
    EXPECT_EQ(Profile::readString(path, "Backup", "Half"), "\"x");
}

TEST_F(ProfileTest, MissingFileSectionOrKeyReadsEmptyAndZero)
{
    const QString path = writeText(file(), "[Backup]\nStatus=OK\nEmpty=\n");
    // A missing file, section or key reads the same as a key stored empty, so a caller cannot tell
    // these apart by the value alone.
    EXPECT_EQ(Profile::readString(file("none.ZVB"), "Backup", "Status"), "");
    EXPECT_EQ(Profile::readString(path, "Other", "Status"), "");
    EXPECT_EQ(Profile::readString(path, "Backup", "Nothing"), "");
    EXPECT_EQ(Profile::readNumber(path, "Backup", "Empty"), 0);
    EXPECT_EQ(Profile::readNumber(path, "Backup", "Nothing"), 0);
    EXPECT_EQ(Profile::readNumber(file("none.ZVB"), "Backup", "Nothing"), 0);
}

TEST_F(ProfileTest, NumbersReadInTheLocaleAndInTheCForm)
{
    const QString path = writeText(file(), "[N]\nA=12\nB=2.5\nC=abc\nD=-3\n");
    EXPECT_EQ(Profile::readNumber(path, "N", "A"), 12);
    EXPECT_EQ(Profile::readNumber(path, "N", "B"), 2.5);
    EXPECT_EQ(Profile::readNumber(path, "N", "C"), 0);
    EXPECT_EQ(Profile::readNumber(path, "N", "D"), -3);
}

TEST_F(ProfileTest, LongValuesReadWhole)
{
    // 306 characters in all. The ending differs from the run of x, so a value cut at 255
    // characters would fail the comparison.
    const QString longValue = QString(300, u'x') + QStringLiteral("|*.tmp");
    ASSERT_TRUE(Profile::writeString(file(), "FileOptions", "Exclude", longValue));
    EXPECT_EQ(Profile::readString(file(), "FileOptions", "Exclude"), longValue);
}

TEST_F(ProfileTest, WritesKeepOrderAndChangeKeysInPlace)
{
    const QString path = file();
    // The file must not exist yet, so that the first write also proves that writing creates it.
    ASSERT_FALSE(QFile::exists(path));
    ASSERT_TRUE(Profile::writeString(path, "Backup", "Status", "OK"));
    ASSERT_TRUE(Profile::writeString(path, "Destination", "FileName", "a.zip"));
    // Backup is no longer the last section here, so the new key has to be inserted above
    // [Destination] rather than appended to the file.
    ASSERT_TRUE(Profile::writeString(path, "Backup", "NotBefore", "0"));
    // Names match without regard to case and the stored spelling wins: the line stays "Status="
    // and only its value changes.
    ASSERT_TRUE(Profile::writeString(path, "BACKUP", "status", "Error"));
    EXPECT_EQ(readProfile(path), "[Backup]\nStatus=Error\nNotBefore=0\n[Destination]\nFileName=a.zip\n");
}

TEST_F(ProfileTest, NewKeysGoBeforeTrailingBlankLinesAndCommentsAreKept)
{
    const QString path = writeText(file(), "; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    ASSERT_TRUE(Profile::writeString(path, "A", "z", "3"));
    EXPECT_EQ(readProfile(path), "; keep me\n[A]\nx=1\nz=3\n\n[B]\ny=2\n");
}

TEST_F(ProfileTest, DeletesKeysAndSections)
{
    const QString path = writeText(file(), "[A]\nx=1\ny=2\n[B]\nz=3\n[C]\nw=4\n");
    ASSERT_TRUE(Profile::deleteKey(path, "a", "X"));
    // Removing a section takes its header and its keys up to the next header, here "[B]" and
    // "z=3".
    ASSERT_TRUE(Profile::deleteSection(path, "b"));
    EXPECT_EQ(readProfile(path), "[A]\ny=2\n[C]\nw=4\n");
    // Deleting from a file that is not there counts as success, since the key is already absent,
    // and must not create the file.
    EXPECT_TRUE(Profile::deleteKey(file("none.ZVB"), "A", "x"));
    EXPECT_FALSE(QFile::exists(file("none.ZVB")));
}

TEST_F(ProfileTest, RefusesLineBreaksAndNamesThatWouldInjectStructure)
{
    const QString path = writeText(file(), "[A]\nx=1\n");
    const QByteArray before = readProfile(path);
    // Stored as it stands, this value would become three lines: "x=1", a new section header and a
    // key in it.
    EXPECT_FALSE(Profile::writeString(path, "A", "x", "1\n[Evil]\ny=2"));
    EXPECT_FALSE(Profile::writeString(path, "A", "x", "1\r\ny=2"));
    EXPECT_FALSE(Profile::writeString(path, "A\n[B]", "x", "1"));
    // A header's name ends at its first "]", so "[A]]" would read back as section A and not as the
    // name given.
    EXPECT_FALSE(Profile::writeString(path, "A]", "x", "1"));
    // The line would be "k=v=1", which reads back as key "k" with the value "v=1".
    EXPECT_FALSE(Profile::writeString(path, "A", "k=v", "1"));
    EXPECT_FALSE(Profile::writeString(path, "A", "[k", "1"));
    EXPECT_FALSE(Profile::writeString(path, "A", "", "1"));
    EXPECT_EQ(readProfile(path), before);
}

TEST_F(ProfileTest, SaveIntoMissingFolderFailsAndKeepsNothing)
{
    // Writing creates a missing file but not a missing folder.
    EXPECT_FALSE(Profile::writeString(dir.filePath("missing/a.ZVB"), "A", "x", "1"));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
}

TEST_F(ProfileTest, Utf8RoundTrip)
{
    const QString value = QStringLiteral("/home/zoë/Dokumente/日本");
    ASSERT_TRUE(Profile::writeString(file(), "Entries", "1", value));
    EXPECT_EQ(Profile::readString(file(), "entries", "1"), value);
    // The round trip alone would pass with any encoding used both ways; this proves that the bytes
    // on disk are UTF-8.
    EXPECT_TRUE(readProfile(file()).contains(value.toUtf8()));
}

// A file from an older 8-bit encoding: a rewrite keeps the text of its other lines
// (stored now as UTF-8), and its valid UTF-8 lines stay as they were.
TEST_F(ProfileTest, LinesInAnEightBitEncodingSurviveARewrite)
{
    const QString path = writeText(file(), "[Entries]\r\n1=/home/caf\xe9/r\xe9sum\xe9.doc\r\n"
                                           "2=/home/zo\xc3\xab\r\n3=\xff\xfe\r\n");
    EXPECT_EQ(Profile::readString(path, "Entries", "1"), QStringLiteral("/home/café/résumé.doc"));
    ASSERT_TRUE(Profile::writeString(path, "Entries", "4", "x"));
    EXPECT_EQ(Profile::readString(path, "Entries", "1"), QStringLiteral("/home/café/résumé.doc"));
    EXPECT_EQ(Profile::readString(path, "Entries", "2"), QStringLiteral("/home/zoë"));
    EXPECT_EQ(Profile::readString(path, "Entries", "3"), QStringLiteral("\u00ff\u00fe"));
    EXPECT_EQ(readProfile(path), QByteArray("[Entries]\n1=/home/caf\xc3\xa9/r\xc3\xa9sum\xc3\xa9.doc\n"
                                          "2=/home/zo\xc3\xab\n3=\xc3\xbf\xc3\xbe\n4=x\n"));

    // A UTF-8 byte order mark stands before a header that is itself not UTF-8. The mark must be
    // skipped or the line would not begin with "[", and it must not force the rest of the line to
    // be taken as UTF-8.
    const QString marked = writeText(file("marked.ZVB"), "\xEF\xBB\xBF[Caf\xe9]\r\nx=1\r\n");
    EXPECT_EQ(Profile::readString(marked, QStringLiteral("Café"), "x"), "1");
}

// What our writer produces must read the same in Python's configparser and in crudini.
TEST_F(ProfileTest, OutsideReadersAgree)
{
    const QString python = QStandardPaths::findExecutable(TestEnvironment::python());
    const QString crudini = QStandardPaths::findExecutable("crudini");
    if (python.isEmpty() || crudini.isEmpty())
        GTEST_SKIP() << "python3 or crudini missing";

    const QString path = file();
    struct Entry { const char *section, *key; QString value; };
    // The values hold characters that ini readers may treat specially: a trailing blank, ";" and
    // "#" inside a value, "%", "=" and ":", letters beyond ASCII, and nothing at all.
    const QList<Entry> entries = {
        {"Backup", "Status", QStringLiteral("Never Run ")},
        {"Backup", "NotBeforeDate", QStringLiteral("12/12/2026 10:00:00")},
        {"Destination", "BaseDir", QStringLiteral("/media/backup disk/daily")},
        {"Destination", "DateSeperator", QStringLiteral("-")},
        {"FileOptions", "Include", QStringLiteral("*.doc|*.xls|a;b#c")},
        {"FileOptions", "Percent", QStringLiteral("100% done %(x)s")},
        {"Entries", "1", QStringLiteral("/home/zoë/a=b.txt")},
        {"Entries", "2", QStringLiteral("/srv/data:x")},
        {"GeneralOptions", "Empty", QString()},
    };
    for (const Entry &e : entries)
        ASSERT_TRUE(Profile::writeString(path, e.section, e.key, e.value));

    for (const Entry &e : entries) {
        const QString ours = Profile::readString(path, e.section, e.key);
        EXPECT_EQ(ours, e.value.trimmed()); // values are trimmed, as the profile functions do

        QProcess py;
        // Interpolation is off so that "%" is plain text, and "=" is the sole delimiter so that
        // ":" does not split a line. The script writes UTF-8 bytes itself, so the result does not
        // depend on the child's output encoding.
        py.start(python, {"-c",
                          "import configparser,sys\n"
                          "c=configparser.ConfigParser(interpolation=None,delimiters=('=',),comment_prefixes=(';',))\n"
                          "c.read(sys.argv[1],encoding='utf-8')\n"
                          "sys.stdout.buffer.write(c.get(sys.argv[2],sys.argv[3]).encode('utf-8'))",
                          path, e.section, e.key});
        ASSERT_TRUE(py.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()), ours) << e.key;

        QProcess cr;
        cr.start(crudini, {"--get", path, e.section, e.key});
        ASSERT_TRUE(cr.waitForFinished());
        QString got = QString::fromUtf8(cr.readAllStandardOutput());
        got.chop(1); // crudini ends the value with a line break
        EXPECT_EQ(got, ours) << e.key;
    }
}

// CR, LF and CR LF end lines alike, in one file too; a write keeps every line.
TEST_F(ProfileTest, EveryKindOfLineEndIsALineEnd)
{
    // The last line has no line end; the rewrite gives it one. The doubled CR makes a blank line,
    // and the new key goes above it.
    const QString path = writeText(file(), "; old Mac file\r[A]\rx=1\ry=2\r\r[B]\r\nz=3\nw=4");
    EXPECT_EQ(Profile::readString(path, "A", "y"), "2");
    EXPECT_EQ(Profile::readString(path, "B", "w"), "4");
    ASSERT_TRUE(Profile::writeString(path, "A", "n", "5"));
    EXPECT_EQ(readProfile(path), "; old Mac file\n[A]\nx=1\ny=2\nn=5\n\n[B]\nz=3\nw=4\n");
}

// "\r\r\n" is a CR line end followed by a CR LF one: the first write turns it into two
// LF line ends and later writes change nothing more.
TEST_F(ProfileTest, DoubledCarriageReturnsAreStableThroughRewrites)
{
    const QString path = writeText(file(), "[A]\r\r\nx=1\r\r\ny=2\r\r\n");
    ASSERT_TRUE(Profile::writeString(path, "A", "x", "first"));
    const QByteArray once = readProfile(path);
    EXPECT_EQ(once, "[A]\n\nx=first\n\ny=2\n\n");
    // Changing the value and changing it back makes both writes alter the text, so blank lines
    // gained or lost on a rewrite would show in the comparison.
    ASSERT_TRUE(Profile::writeString(path, "A", "x", "1"));
    ASSERT_TRUE(Profile::writeString(path, "A", "x", "first"));
    EXPECT_EQ(readProfile(path), once);
}

TEST_F(ProfileTest, TextAfterASectionHeaderIsKept)
{
    // The second header is section B followed by the text "]odd", as the name stops at the first
    // "]".
    const QString path = writeText(file(), "[A] ; the first one\nx=1\n[B]]odd\n");
    ASSERT_TRUE(Profile::writeString(path, "a", "y", "2"));
    ASSERT_TRUE(Profile::writeString(path, "B", "z", "3"));
    EXPECT_EQ(readProfile(path), "[A] ; the first one\nx=1\ny=2\n[B]]odd\nz=3\n");
}

// Names are stored and looked up without their surrounding blanks, in files and in
// documents; values read back trimmed and then unquoted, however they were stored.
TEST_F(ProfileTest, BlanksAroundNamesAndValues)
{
    const QString path = file();
    // Repeated because a lookup that missed the trimmed names would add another section or key on
    // each pass.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Profile::writeString(path, " Backup\t", "  Status ", "  OK  "));
    // Names are trimmed when stored, but the value keeps its blanks on disk and loses them on
    // reading.
    EXPECT_EQ(readProfile(path), "[Backup]\nStatus=  OK  \n");
    EXPECT_EQ(Profile::readString(path, "Backup", "Status"), "OK");
    EXPECT_EQ(Profile::readString(path, " backup ", " status "), "OK");
    ASSERT_TRUE(Profile::deleteKey(path, " Backup ", " Status "));
    ASSERT_TRUE(Profile::writeString(path, " B ", "k", "1"));
    ASSERT_TRUE(Profile::deleteSection(path, " Backup "));
    EXPECT_EQ(readProfile(path), "[B]\nk=1\n");

    IniFile ini;
    // Reading trims the outer blanks first and then removes the quotes, so the blanks inside the
    // quotes survive and the value is " v ".
    ASSERT_TRUE(ini.setValue(" A ", " k ", " \" v \" "));
    // Finds the key just set despite the other case and missing blanks, so there is still one
    // section and one key, spelled "k".
    ASSERT_TRUE(ini.setValue("A", "K", " \" v \" "));
    EXPECT_EQ(ini.sections(), QStringList{"A"});
    EXPECT_EQ(ini.keys(" a "), QStringList{"k"});
    EXPECT_EQ(ini.value(" A", "k "), " v ");
    EXPECT_TRUE(ini.hasSection("a "));
    EXPECT_EQ(IniFile::fromBytes(ini.toText().toUtf8()).value("A", "k"), " v ");
    ini.removeKey("A ", " K");
    EXPECT_FALSE(ini.contains("A", "k"));
    ini.removeSection(" a");
    EXPECT_FALSE(ini.hasSection("A"));
}

// Texts that are numbers of no use to a configuration read as no number: not finite,
// or (as whole numbers) outside the range asked for.
TEST(ProfileNumbers, OnlyFiniteNumbersAndWholeNumbersInRange)
{
    struct Case { const char *text; bool isNumber; double number; std::optional<qint32> whole; };
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The values around
    // 2147483647 test the edges of qint32, and 1e400 is too large for a double, so it counts as
    // not finite.
    const Case cases[] = {
        {"12", true, 12, 12},
        {" -3 ", true, -3, -3},
        {"2.5", true, 2.5, 2},
        {"3.5", true, 3.5, 4},
        {"-0.4", true, -0.4, 0},
        {"1e3", true, 1000, 1000},
        {"2147483647", true, 2147483647.0, 2147483647},
        {"2147483648", true, 2147483648.0, std::nullopt},
        {"-2147483649", true, -2147483649.0, std::nullopt},
        {"1e300", true, 1e300, std::nullopt},
        {"nan", false, 0, std::nullopt},
        {"NaN", false, 0, std::nullopt},
        {"inf", false, 0, std::nullopt},
        {"-inf", false, 0, std::nullopt},
        {"1e400", false, 0, std::nullopt},
        {"abc", false, 0, std::nullopt},
        {"", false, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as true so that a refusal has to clear it; a flag left untouched would fail the
        // cases that are no number.
        bool ok = true;
        EXPECT_EQ(Profile::toNumber(c.text, &ok), c.number);
        EXPECT_EQ(ok, c.isNumber);
        EXPECT_EQ(Profile::toWhole(c.text), c.whole);
    }
    EXPECT_EQ(Profile::toWhole("40000", -32768, 32767), std::nullopt);
    // The limits belong to the range: -32768 is accepted as its own lower bound.
    EXPECT_EQ(Profile::toWhole("-32768", -32768, 32767), -32768);
}

} // namespace
