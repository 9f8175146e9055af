// Whatever a test runs as another user goes through TestEnvironment's door, which gives him
// a temporary folder and a fonts file he can read, whatever the test's own TMPDIR is: a
// switch of user made anywhere else would leave him in front of a folder closed to him (a
// session's private TMPDIR, mode 0700), and the test would check nothing, or fail. So does
// whatever a test gives to another user: given anywhere else, it would keep the write right
// the test's umask left its group (002), and the program would rightly refuse it as one a
// shared group (nogroup) may change.
#include "tests/testmain/testenvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The door itself, and this scan, below the folder scanned.
const QString OtherUsersDoor = QStringLiteral("testmain/testenvironment.cpp");
const QString OtherUsersScan = QStringLiteral("program/shipped/otherusers_test.cpp");

// Each line of the sources below the folder that holds `pattern`, comments left out:
// "path:line: text".
QStringList otherUserLines(const QString &folder, const QRegularExpression &pattern)
{
    static const QRegularExpression comment(QStringLiteral("(^|\\s)(/\\*.*?\\*/|(//|# ).*?$)"),
                                            QRegularExpression::DotMatchesEverythingOption
                                                | QRegularExpression::MultilineOption);
    QStringList found;
    QDirIterator files(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.py"), QStringLiteral("*.sh")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = path.mid(folder.size() + 1);
        if (relative == OtherUsersDoor || relative == OtherUsersScan)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(file.readAll());
        // Comments become blanks of the same lines, so that the lines keep their numbers.
        for (QRegularExpressionMatch match = comment.match(text); match.hasMatch();
             match = comment.match(text, match.capturedStart() + 1)) {
            const QString blank = QString(match.captured().count(u'\n'), u'\n');
            text.replace(match.capturedStart(), match.capturedLength(), u' ' + blank);
        }
        const QStringList lines = text.split(u'\n');
        for (qsizetype line = 0; line < lines.size(); ++line)
            if (lines[line].contains(pattern))
                found << QStringLiteral("%1:%2: %3").arg(relative).arg(line + 1).arg(lines[line].trimmed());
    }
    return found;
}

// Each switch of user.
QStringList otherUserSwitches(const QString &folder)
{
    static const QRegularExpression switchOfUser(
        QStringLiteral("\\b(setpriv|runuser|sudo|pkexec)\\b|--re[ug]id\\b|--map-(root-)?user\\b|\\bCLONE_NEWUSER\\b|"
                       "\\b(setuid|seteuid|setreuid|setresuid|setfsuid|setgid|setegid|setregid|setresgid|setfsgid|"
                       "setgroups|initgroups)\\s*\\("));
    return otherUserLines(folder, switchOfUser);
}

// Each call that gives a file to another user: a change of owner called outside a string,
// whose owner is neither root (0) nor left as it is (-1).
QStringList otherUserGifts(const QString &folder)
{
    static const QRegularExpression gift(
        QStringLiteral("^(?:[^\"]|\"(?:[^\"\\\\]|\\\\.)*\")*?\\b[lf]?chown(?:at)?\\s*\\([^,;]*,"
                       "(?!\\s*(?:0\\s*,|-1\\s*,|uid_t\\s*\\(\\s*-1\\s*\\)))"));
    return otherUserLines(folder, gift);
}

// A source file of the scanned folder, made with the folders on its way.
void writeSource(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder.filePath(name)).absolutePath()));
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(OtherUsers, EveryTestRunsAnotherUserThroughTheDoor)
{
    const QString tests = TestEnvironment::sourceDir() + QStringLiteral("/tests");
    ASSERT_TRUE(QFile::exists(tests + u'/' + OtherUsersDoor)) << tests.toStdString();
    const QStringList found = otherUserSwitches(tests);
    EXPECT_TRUE(found.isEmpty()) << "run another user through TestEnvironment::asOrdinaryUser or holdsAsOrdinaryUser, "
                                    "in a TestEnvironment::ReachableFolder:\n"
                                 << found.join(u'\n').toStdString();
}

TEST(OtherUsers, EveryTestGivesFilesToAnotherUserThroughTheDoor)
{
    const QString tests = TestEnvironment::sourceDir() + QStringLiteral("/tests");
    ASSERT_TRUE(QFile::exists(tests + u'/' + OtherUsersDoor)) << tests.toStdString();
    const QStringList found = otherUserGifts(tests);
    EXPECT_TRUE(found.isEmpty()) << "give another user his files through TestEnvironment::giveToUser:\n"
                                 << found.join(u'\n').toStdString();
}

// The scan finds a switch by a tool, by an option or by a call, in any file below the folder
// but the door and itself; it passes over comments and over words that only hold a switch's
// name.
TEST(OtherUsers, TheScanFindsEverySwitchButTheDoors)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writeSource(folder, QStringLiteral("a/one_test.cpp"), "// runs setpriv\n"
                                                        "plant.start(\"setpriv\", {\"--reuid=65533\"});\n"
                                                        "/* setuid(0) */ const bool ok = true;\n"
                                                        "if (setresuid(u, u, u) != 0)\n"
                                                        "{\"setuid-unrunnable\", \"x\"}, \"tree/*\",\n"
                                                        "f(); /* a comment\n   of two lines */ sudo();\n");
    writeSource(folder, QStringLiteral("b/helper.h"), "return {\"runuser\", \"-u\", name};\n");
    writeSource(folder, QStringLiteral("c/plant.py"), "# os.setuid is not called here\nos.setuid(65534)\n");
    writeSource(folder, OtherUsersDoor, "QStringList line{\"setpriv\"};\n");
    writeSource(folder, OtherUsersScan, "\"(setpriv|runuser)\"\n");
    QStringList found = otherUserSwitches(folder.path());
    found.sort();
    EXPECT_EQ(found, (QStringList{"a/one_test.cpp:2: plant.start(\"setpriv\", {\"--reuid=65533\"});",
                                  "a/one_test.cpp:4: if (setresuid(u, u, u) != 0)",
                                  "a/one_test.cpp:7: sudo();",
                                  "b/helper.h:1: return {\"runuser\", \"-u\", name};",
                                  "c/plant.py:2: os.setuid(65534)"}));
}

// The scan finds a change of owner to another user by each call, its owner on the line or
// not; it passes over a change to root or of the group alone, over one inside a string, and
// over the door.
TEST(OtherUsers, TheScanFindsEveryGiftButTheDoorsAndRoots)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writeSource(folder, QStringLiteral("a/one_test.cpp"), "ASSERT_EQ(::chown(p.constData(), 65534, 65534), 0);\n"
                                                        "::lchown(link.constData(), user, user);\n"
                                                        "return fd >= 0 && ::fchown(fd, OtherUser, OtherUser) == 0;\n"
                                                        "if (::chown(QFile::encodeName(p).constData(),\n"
                                                        "            TestEnvironment::OrdinaryUserId, 0) != 0)\n"
                                                        "ASSERT_EQ(::chown(path.constData(), 0, 0), 0);\n"
                                                        "::chown(path.constData(), uid_t(-1), gid_t(group));\n"
                                                        "{\"    ::lchown(path, uid, gid);\", {\"chmod\"}},\n"
                                                        "// ::chown(path, 65534, 65534) in a comment\n");
    writeSource(folder, OtherUsersDoor, "return ::lchown(native.constData(), user, user) == 0;\n");
    QStringList found = otherUserGifts(folder.path());
    found.sort();
    EXPECT_EQ(found, (QStringList{"a/one_test.cpp:1: ASSERT_EQ(::chown(p.constData(), 65534, 65534), 0);",
                                  "a/one_test.cpp:2: ::lchown(link.constData(), user, user);",
                                  "a/one_test.cpp:3: return fd >= 0 && ::fchown(fd, OtherUser, OtherUser) == 0;",
                                  "a/one_test.cpp:4: if (::chown(QFile::encodeName(p).constData(),"}));
}
