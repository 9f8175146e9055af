#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>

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
// clock they set, the hand they put into the program, the wall clock they preload. None
// of it may come back into the program or its libraries: their symbol tables and texts
// name none of it.
TEST(ShippedProgram, HoldsNoTestSeam)
{
    const QByteArray program = shippedBytes(shippedFiles().constFirst());
    // The symbol tables are there to be read: the program's own clock is named in them.
    ASSERT_TRUE(program.contains("_ZN5Clock3nowEv")) << "the built program's symbols cannot be read";

    const QList<QByteArray> seams{
        // A clock that tests set (TestClock::setSource, setFixed, and the program's own
        // Clock::setSource, setFixed of old).
        "9TestClock", "_ZN5Clock9setSource", "_ZN5Clock8setFixed",
        // A keyring held in memory.
        "13MemoryKeyring",
        // Application properties only the test hand set, and what steers the hand and the
        // preloaded clock.
        "clockAheadMilliseconds", "instanceWaitMilliseconds", "keyringAnswerMilliseconds",
        "pendreltesthand", "PENDREL_TEST_CLOCK"};
    for (const QString &path : shippedFiles()) {
        const QByteArray bytes = shippedBytes(path);
        for (const QByteArray &seam : seams)
            EXPECT_FALSE(bytes.contains(seam)) << qPrintable(path) << " holds " << seam.constData();
    }
}
