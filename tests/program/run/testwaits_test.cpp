// The waits of these tests name their guard: a test waits for the event it expects, and
// only a hang reaches the guard, on a machine at several times its cores' load with its
// disks busy. A number written into a wait (the seconds a quiet machine needs) fails on a
// busy one, and says nothing about the program.
#include "tests/program/run/childprogram.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each wait of the sources below that is given a time as a bare number of a second or
// more: "file:line: call".
QStringList waitsWithANumber(const QString &folder)
{
    static const QRegularExpression call(
        QStringLiteral("\\b(waitFor|waitForFinished|waitForStarted|waitForReadyRead|holdFirstOpen|qWaitFor|endOf|"
                       "runToEnd)\\s*\\("));
    static const QRegularExpression number(QStringLiteral("^[0-9']+$"));
    QStringList found;
    QDirIterator files(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch &match : call.globalMatch(text)) {
            // The call's arguments at its own level, split at its commas.
            QStringList arguments{QString()};
            int depth = 1;
            for (qsizetype k = match.capturedEnd(); k < text.size() && depth > 0; ++k) {
                const QChar c = text[k];
                if (c == u'(' || c == u'[' || c == u'{')
                    ++depth;
                else if (c == u')' || c == u']' || c == u'}')
                    --depth;
                if (depth == 1 && c == u',')
                    arguments << QString();
                else if (depth > 0)
                    arguments.last() += c;
            }
            for (const QString &argument : arguments) {
                const QString given = argument.trimmed();
                if (number.match(given).hasMatch() && QString(given).remove(u'\'').toLongLong() >= 1000)
                    found << QStringLiteral("%1:%2: %3(... %4 ...)")
                                 .arg(QFileInfo(file.fileName()).fileName())
                                 .arg(text.left(match.capturedStart()).count(u'\n') + 1)
                                 .arg(match.captured(1), given);
            }
        }
    }
    return found;
}

} // namespace

TEST(TestWaits, EveryWaitForTheProgramNamesItsGuard)
{
    const QString folder = TestEnvironment::sourceDir() + QStringLiteral("/tests/program/run");
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/childprogram.cpp"))) << folder.toStdString();
    const QStringList found = waitsWithANumber(folder);
    EXPECT_TRUE(found.isEmpty()) << "use ChildProgram::GuardMilliseconds (or GraceMilliseconds before a kill):\n"
                                 << found.join(u'\n').toStdString();
}

// The scan sees a wait with a number wherever the number stands, and lets a named guard,
// a look that does not wait (0) and a short pause pass.
TEST(TestWaits, TheScanFindsANumberInAnyPlace)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("sample.cpp")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each number split in two here, so that the scan of this folder passes over them.
    file.write("a.waitForFinished(30" "000);\n"
               "gate.holdFirstOpen(20'" "000, [&] { work(f(1, 2)); });\n"
               "ChildProgram::waitFor([&] { return done(); },\n    15" "000);\n"
               "b.waitForFinished(ChildProgram::GuardMilliseconds);\n"
               "c.waitForFinished(0);\n"
               "QTest::qWait(50);\n");
    file.close();
    EXPECT_EQ(waitsWithANumber(folder.path()),
              (QStringList{"sample.cpp:1: waitForFinished(... 30000 ...)", "sample.cpp:2: holdFirstOpen(... 20'000 ...)",
                           "sample.cpp:3: waitFor(... 15000 ...)"}));
}
