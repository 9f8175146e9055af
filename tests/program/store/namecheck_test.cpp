#include "platform/profile/inifile.h"
#include "platform/system/filelock.h"
#include "program/run/pendingarchive.h"
#include "program/store/namecheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A name of the bytes given, of letters A to Z, or of Greek letters (two bytes each).
QString nameOfBytes(int bytes, bool greek)
{
    return greek ? QString(bytes / 2, QChar(0x03B1)) + QString(bytes % 2, u'g') : QString(bytes, u'n');
}

// The longest name allowed is counted in bytes, not characters: a Greek name is allowed
// half as many letters. One byte more is refused, and the refusal gives the limit.
TEST(NameCheckLength, TheLimitIsInBytesOfTheFileName)
{
    const int longest = NameCheck::LongestName();
    for (const bool greek : {false, true}) {
        SCOPED_TRACE(greek ? "Greek" : "Latin");
        EXPECT_TRUE(NameCheck::LengthRefusal(nameOfBytes(longest, greek)).isEmpty());
        const QString refusal = NameCheck::LengthRefusal(nameOfBytes(longest + 1, greek));
        EXPECT_TRUE(refusal.contains(QStringLiteral("at most %1 bytes; this one takes %2").arg(longest).arg(longest + 1)))
            << refusal.toStdString();
    }
}

// A configuration of the longest name allowed can have every file the program makes for
// it: the configuration saved (through a temporary file beside it), its run's journal
// made and locked (made under a temporary name, then linked), a log of its name.
TEST(NameCheckLength, EveryFileOfTheLongestNameCanBeMade)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const bool greek : {false, true}) {
        SCOPED_TRACE(greek ? "Greek" : "Latin");
        const QString name = nameOfBytes(NameCheck::LongestName(), greek);
        const QString configuration = folder.filePath(name + QStringLiteral(".ZVB"));
        IniFile document;
        document.setValue(QStringLiteral("Backup"), QStringLiteral("Status"), QStringLiteral("OK"));
        QString why;
        EXPECT_TRUE(document.save(configuration, why)) << why.toStdString();
        FileLock journal;
        EXPECT_TRUE(journal.tryLock(configuration + PendingArchive::JournalSuffix, true)) << journal.error();
        QFile log(folder.filePath(name + QStringLiteral(".log")));
        EXPECT_TRUE(log.open(QIODevice::WriteOnly)) << log.errorString().toStdString();
    }
}

} // namespace
