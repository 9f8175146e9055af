#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The program and the libraries it loads from its own folder, as built.
QStringList shippedFiles()
{
    const QDir bin(TestEnvironment::binaryDir() + QStringLiteral("/bin"));
    QStringList files{bin.filePath(QStringLiteral("Pendrel"))};
    for (const QFileInfo &library : bin.entryInfoList({QStringLiteral("*.so*")}, QDir::Files))
        if (!library.isSymLink())
            files << library.filePath();
    return files;
}

QByteArray shippedBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

} // namespace

// Everything that only lets a test steer the program lives in the test binaries: the
// clock they set, the desktop, opener, notification area and keyring they stand in for
// the program's, the hand they put into the program, the wall clock they preload, the
// desktop theme they give it. None of it may come back into the program or its libraries:
// their symbol tables and texts name none of it, and name the program's own doors instead.
TEST(ShippedProgram, HoldsNoTestSeam)
{
    const QByteArray program = shippedBytes(shippedFiles().constFirst());
    // The symbol tables are there to be read: the program's own doors, which the test
    // binaries link stand-ins of in their place, are named in them.
    const QList<QByteArray> doors{
        "_ZN5Clock3nowEv", "_ZN8TrayIcon11IsAvailableEv", "_ZN9ShellOpen4openERK7QStringS2_",
        "_ZN13DesktopScreen7areasOnEPK7QScreen", "_ZN22ConfigurationPasswords7keyringEv"};
    for (const QByteArray &door : doors)
        ASSERT_TRUE(program.contains(door)) << "the built program does not name " << door.constData();

    const QList<QByteArray> seams{
        // A clock that tests set (TestClock::setSource, setFixed, and the program's own
        // Clock::setSource, setFixed of old).
        "9TestClock", "_ZN5Clock9setSource", "_ZN5Clock8setFixed",
        // Screens, an opener, a notification area and a keyring that tests set: the
        // stand-ins of tests/testmain, and the program's own setters of old.
        "17TestDesktopScreen", "_ZN13DesktopScreen9setSource", "13TestShellOpen", "_ZN9ShellOpen9setOpener",
        "12TestTrayIcon", "12TrayIconSeam", "s_availableOverride", "11TestKeyring",
        "_ZN22ConfigurationPasswords10setKeyring",
        // A keyring held in memory.
        "13MemoryKeyring",
        // Application properties only the test hand set, and what steers the hand and the
        // preloaded clock.
        "clockAheadMilliseconds", "instanceWaitMilliseconds", "keyringAnswerMilliseconds",
        "pendreltesthand", "PENDREL_TEST_CLOCK",
        // The desktop theme the tests give the program.
        "pendreltestdesktop"};
    for (const QString &path : shippedFiles()) {
        const QByteArray bytes = shippedBytes(path);
        for (const QByteArray &seam : seams)
            EXPECT_FALSE(bytes.contains(seam)) << qPrintable(path) << " holds " << seam.constData();
    }
}

// The desktop's notification area, its opener of files and the session's keyring are
// reached only through the program's doors, the files the test binaries link stand-ins of
// in their place: code that reached them itself would act for real in every test.
TEST(ShippedProgram, ReachesTheDesktopOnlyThroughItsDoors)
{
    const QMap<QString, QString> doors{
        {"QDesktopServices::openUrl", "platform/system/shellopendesktop.cpp"},
        {"isSystemTrayAvailable", "platform/desktop/trayavailability.cpp"},
        {"SystemKeyring\\s+\\w+\\s*[({]|SystemKeyring>\\(|new SystemKeyring", "program/store/configurationkeyring.cpp"},
    };
    const QString root = TestEnvironment::sourceDir();
    int read = 0;
    for (const char *folder : {"program", "platform", "listbox", "tooltip", "shortcutbar"}) {
        QDirIterator files(root + '/' + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = path.mid(root.size() + 1);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(relative);
            const QString text = QString::fromUtf8(file.readAll());
            ++read;
            for (auto door = doors.cbegin(); door != doors.cend(); ++door) {
                const bool reaches = text.contains(QRegularExpression(door.key()));
                EXPECT_EQ(reaches, relative == door.value()) << qPrintable(relative) << " and " << qPrintable(door.key());
            }
        }
    }
    EXPECT_GT(read, 100);
}
